return "update"
