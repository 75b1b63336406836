-- What the game calls itself; the hot update changes it.
return "demo game, first release"
