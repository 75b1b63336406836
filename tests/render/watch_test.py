#!/usr/bin/env python3
"""The edit loop: `redoubt run --window --watch SRC` under SDL's offscreen driver (no display) picks up a
saved script, rebuilds the package and restarts the game's Lua. Prints the edit-to-screen time (file
written -> the restarted game's first frame, which draws in the frame the new script runs) and fails
above the goal of a second."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

REDOUBT, SOURCE = sys.argv[1], sys.argv[2]
GOAL_SECONDS = 1.0

with tempfile.TemporaryDirectory() as tmp:
    src = os.path.join(tmp, "content")
    os.makedirs(os.path.join(src, "scripts"))
    with open(os.path.join(SOURCE, "demo", "content", "content.json")) as f:
        content = json.load(f)
    content["allLuaConfig"] = []
    with open(os.path.join(src, "content.json"), "w") as f:
        json.dump(content, f)
    shutil.copy(os.path.join(SOURCE, "demo", "content", "macro.lua"), src)
    with open(os.path.join(src, "scripts", "launcher.lua"), "w") as f:
        f.write('print("[watch] " .. require("note"))\n')
    note = os.path.join(src, "scripts", "note.lua")
    with open(note, "w") as f:
        f.write('return "first"\n')

    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    proc = subprocess.Popen([REDOUBT, "run", "--window", "--watch", src, "--data", os.path.join(tmp, "data"),
                             "--size", "320x240", "--timeout", "30"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1, env=env)
    lines, seen = [], {}
    def read():
        for line in proc.stdout:
            lines.append(line.rstrip("\n"))
            for key in ("[watch] first", "[watch] second", "redoubt watch:"):
                if key in line and key not in seen:
                    seen[key] = time.monotonic()
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        deadline = time.monotonic() + 20
        while "[watch] first" not in seen and time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.02)
        assert "[watch] first" in seen, "the game did not start:\n" + "\n".join(lines)
        time.sleep(0.3)  # a later save, with a later modification time
        written = time.monotonic()
        with open(note, "w") as f:
            f.write('return "second"\n')
        while "[watch] second" not in seen and time.monotonic() < written + 10 and proc.poll() is None:
            time.sleep(0.005)
        assert "[watch] second" in seen, "the edit did not reach the game:\n" + "\n".join(lines)
        assert "redoubt watch:" in seen, "no rebuild was reported:\n" + "\n".join(lines)
        seconds = seen["[watch] second"] - written
        print("edit to screen: %.0f ms (goal %.0f ms)" % (seconds * 1000, GOAL_SECONDS * 1000))
        print([l for l in lines if "redoubt watch:" in l][0])
        assert seconds < GOAL_SECONDS, "edit to screen took %.2f s" % seconds
    finally:
        proc.terminate()
        proc.wait(10)

print("edit loop: ok")
