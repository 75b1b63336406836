#!/usr/bin/env python3
"""The demo, end to end, on this machine only (127.0.0.1):

  1. a tracking endpoint, the reference game server and an update server (nginx) start on free ports;
  2. the demo package and its hot update are built with those addresses in the package's ver.txt;
  3. the host boots the package: the launcher finds the update, downloads and verifies it, restarts,
     runs the updated scripts, logs in to the game server, trades messages and quits;
  4. the servers stop and a summary says what happened.

    run_demo.py --redoubt build/release/app/redoubt [--check] [--timeout 90] [--keep DIR]

With --check the exit code is non-zero unless every step was seen (the demo test uses that).
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class Service:
    """A child process whose output lines are collected (and shown with a prefix)."""

    def __init__(self, name, argv, show=True, **kw):
        self.name, self.lines, self.show = name, [], show
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            self.lines.append(line)
            if self.show:
                print("%-9s| %s" % (self.name, line), flush=True)

    def wait_line(self, prefix, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            for line in self.lines:
                if line.startswith(prefix):
                    return line
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError("%s did not say '%s': %s" % (self.name, prefix, self.lines[-5:]))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(2)


def start_nginx(root, work):
    prefix = os.path.join(work, "nginx")
    os.makedirs(prefix, exist_ok=True)
    port = free_port()
    conf = os.path.join(prefix, "nginx.conf")
    with open(conf, "w") as f:
        f.write("daemon off;\nmaster_process off;\nworker_processes 1;\npid %s/nginx.pid;\n"
                "error_log %s/error.log warn;\nevents { worker_connections 64; }\n"
                "http {\n  access_log %s/access.log;\n  default_type application/octet-stream;\n"
                "  client_body_temp_path %s/body;\n  proxy_temp_path %s/proxy;\n  fastcgi_temp_path %s/fastcgi;\n"
                "  uwsgi_temp_path %s/uwsgi;\n  scgi_temp_path %s/scgi;\n"
                "  server { listen 127.0.0.1:%d; root %s; }\n}\n"
                % ((prefix,) * 8 + (port, root)))
    nginx = Service("update", ["nginx", "-p", prefix, "-e", prefix + "/error.log", "-c", conf])
    if not wait_for_port(port):
        raise RuntimeError("nginx did not start; see %s/error.log" % prefix)
    return nginx, port


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--redoubt", required=True)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--timeout", type=float, default=90)
    parser.add_argument("--keep", help="work folder to keep (default: a temporary one, removed)")
    parser.add_argument("--screenshot", default=os.path.join(ROOT, "build", "demo-screen.png"),
                        help="where the picture of the demo's screen goes (default: build/demo-screen.png)")
    args = parser.parse_args()

    redoubt = os.path.abspath(args.redoubt)
    settings = os.path.join(ROOT, "config", "dev-settings.json")
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="redoubt-demo-")
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    services = []
    try:
        tracking = Service("tracking", [sys.executable, os.path.join(HERE, "tracking_server.py"), "--settings", settings])
        services.append(tracking)
        tracking_port = int(tracking.wait_line("PORT ").split()[1])

        serve = [redoubt, "serve", "--port", "0", "--settings", settings]
        if "--script" in subprocess.run([redoubt, "serve", "--help"], capture_output=True, text=True).stdout:
            serve += ["--script", os.path.join(HERE, "server.lua")]
        game = Service("server", serve)
        services.append(game)
        game_port = int(game.wait_line("redoubt serve: listening on").rsplit(":", 1)[1])

        update_root = os.path.join(work, "update")
        os.makedirs(update_root)
        nginx, update_port = start_nginx(update_root, work)
        services.append(nginx)

        ver = {"channel": "demo", "logdata_url": ["http://127.0.0.1:%d" % tracking_port],
               "update_url": ["http://127.0.0.1:%d/" % update_port], "game_servers": ["127.0.0.1:%d" % game_port]}
        ver_file = os.path.join(work, "ver.txt")
        with open(ver_file, "w") as f:
            json.dump(ver, f, indent=2)

        package = os.path.join(work, "package")
        subprocess.run([redoubt, "package", os.path.join(HERE, "content"), package, "--settings", settings, "--ver", ver_file,
                        "--update", os.path.join(HERE, "update"), "--update-out", update_root], check=True)
        # The screen's fonts come from the machine (scripts/setup.sh installs them), not the repository.
        fonts = os.path.join(package, "Resources", "fonts")
        for face in FONTS:
            shutil.copy(face, fonts)

        start = time.time()
        host = Service("game", [redoubt, "run", "--package", package, "--data", os.path.join(work, "data"),
                                "--timeout", str(args.timeout)])
        code = host.proc.wait(args.timeout + 30)
        host.reader.join(5)
        seconds = time.time() - start

        # The updated game's screen, rendered headless after a second of its run; it counts only when
        # the game had shown its screen by then (the picture is otherwise the boot's blank one).
        os.makedirs(os.path.dirname(os.path.abspath(args.screenshot)), exist_ok=True)
        shot = subprocess.run([redoubt, "shot", args.screenshot, "--package", package, "--data", os.path.join(work, "data"),
                               "--frames", "60", "--size", "720x1280"], capture_output=True, text=True)
        shot_ok = (shot.returncode == 0 and os.path.exists(args.screenshot)
                   and "[demo] screen shown" in shot.stdout + shot.stderr)
    finally:
        for s in reversed(services):
            s.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    log = "\n".join(host.lines)
    steps = [
        ("the first boot ran the launcher", "[demo] launcher: package 1.0.100, content 1.0.100" in log),
        ("the update was found", "[demo] update 1.0.100 -> 1.0.101" in log),
        ("the update verified and restarted the game", "update verified and installed: restarting" in log),
        ("the restarted game runs the updated scripts", "hot-updated to its second release (content 1.0.101)" in log),
        ("the updated bundle loaded", "now hot-updated." in log),
        ("the screen's play button is a real button", "[demo] screen shown; play button interactable: true" in log),
        ("the rewarded ad was watched to its reward and closed",
         "[demo] rewarded ad: RewardVerify" in log and "[demo] rewarded ad: Close" in log),
        ("the store sold the product for 0.99 USD with a token, and consumed it",
         "[demo] purchase answer: code 0, 0.99 USD, a token of 32 characters" in log
         and "[demo] purchase consumed: code 0" in log),
        ("the game logged in to the server", "[demo] connected to" in log and "[demo] logged in as" in log),
        ("messages went back and forth", "[demo] echo 3:" in log),
        ("the game quit cleanly", code == 0 and "the game quit with 0" in log),
        ("every boot reported \"Begin\" to the user center",
         sum(1 for l in tracking.lines if l.startswith("TRACKING Begin")) >= 2),
        ("no tracking post was rejected", not any("REJECTED" in l for l in tracking.lines)),
        ("the screen was rendered to " + args.screenshot, shot_ok),
    ]
    print("\nRedoubt demo: %.1f s, exit code %d" % (seconds, code))
    for name, ok in steps:
        print("  [%s] %s" % ("ok" if ok else "--", name))
    if args.check and not all(ok for _, ok in steps):
        return 1
    return code


if __name__ == "__main__":
    sys.exit(main())
