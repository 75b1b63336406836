-- Runs before the launcher, in every boot. The host sets RELEASE = true after it, whatever it says.
RELEASE = false
DEMO_STARTED_AT = LuaHelper.GetMillisecond()
