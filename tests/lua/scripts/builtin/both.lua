return "builtin"
