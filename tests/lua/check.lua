-- A few assertions for the Lua tests. Every test ends with done(), which quits with code 0.
local failures = 0

function check(cond, what)
  if not cond then
    failures = failures + 1
    print("FAILED: " .. tostring(what) .. "\n" .. debug.traceback("", 2))
  end
end

function eq(actual, expected, what)
  check(actual == expected, (what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual))
end

function fails(f, fragment, what)
  local ok, err = pcall(f)
  check(not ok, (what or "call") .. " should fail")
  if not ok and fragment then
    check(tostring(err):find(fragment, 1, true), (what or "call") .. ": error '" .. tostring(err) .. "' lacks '" .. fragment .. "'")
  end
end

function done()
  if failures > 0 then
    error(failures .. " check(s) failed", 0)
  end
  print("all checks passed")
  Application.Quit(0)
end
