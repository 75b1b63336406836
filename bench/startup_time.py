#!/usr/bin/env python3
"""Time from process start to the first line of the demo's launcher script, against starting luajit
on an empty script. The demo package is built offline (no update or game server), so the launcher
plays the installed content and quits.

    bench/startup_time.py --redoubt build/release/app/redoubt [--runs 20]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def time_to_line(argv, marker):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    elapsed = None
    for line in proc.stdout:
        if marker in line:
            elapsed = time.perf_counter() - start
            break
    proc.kill()
    proc.wait()
    if elapsed is None:
        raise RuntimeError("%s never printed '%s'" % (argv[0], marker))
    return elapsed


def time_to_exit(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--redoubt", required=True)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="redoubt-startup-")
    try:
        package = os.path.join(work, "package")
        subprocess.run([args.redoubt, "package", os.path.join(ROOT, "demo", "content"), package], check=True,
                       stdout=subprocess.DEVNULL)
        empty = os.path.join(work, "empty.lua")
        open(empty, "w").close()
        host, lua = [], []
        for i in range(args.runs):
            data = os.path.join(work, "data%d" % i)
            host.append(time_to_line([args.redoubt, "run", "--package", package, "--data", data, "--timeout", "10"],
                                     "[demo] launcher:"))
            lua.append(time_to_exit(["luajit", empty]))
        h, l = statistics.median(host), statistics.median(lua)
        print("process start to the launcher's first line: %.1f ms (median of %d)" % (h * 1000, args.runs))
        print("luajit on an empty script:                  %.1f ms" % (l * 1000))
        print("ratio: %.1fx" % (h / l))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
