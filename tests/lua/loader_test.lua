-- The script loader: the update folder wins over the built-in scripts; missing and damaged scripts fail.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

eq(require("both"), "update", "a script in both places loads from the update folder")
eq(require("only_builtin"), "builtin", "a script only in the package")
eq(require("only_update"), "update", "a script only in the update")
local login = require("ui/login")
eq(login.name, "login", "a slash name is found under its pointed hex name")
eq(login.release, true, "RELEASE is set before scripts run")
check(require("ui.login") == login or require("ui.login").name == "login", "the pointed name finds the same script")
fails(function() require("no_such_script") end, "no_such_script", "a missing script")
fails(function() require("broken") end, nil, "a damaged script")
done()
