-- What the game calls itself; the hot update changes it.
return "demo game, hot-updated to its second release"
