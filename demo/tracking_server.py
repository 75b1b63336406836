#!/usr/bin/env python3
"""The demo's user-center endpoint on loopback: accepts the tracking posts of /api/stat/prelogin,
checks the field order and recomputes the signature with the client key, and prints one line per
event. Prints "PORT <n>" first; runs until killed or --count events have arrived.

    tracking_server.py --settings config/dev-settings.json [--port 0] [--count N]
"""
import argparse
import hashlib
import json
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer
from urllib.parse import parse_qsl

FIELDS = ["event_id", "event_sn", "event_info", "ext_info", "client_id", "open_udid", "os_type", "os",
          "device_info", "client_ver", "timestamp", "appid", "sig"]


def say(line):
    """One line on standard output; a reader that went away is no reason to stop serving."""
    try:
        print(line, flush=True)
    except (BrokenPipeError, OSError):
        pass


def check(fields, client_key):
    """Empty when the post is as the host must send it, else what is wrong."""
    names = [k for k, _ in fields]
    if names != FIELDS:
        return "fields %s, expected %s" % (names, FIELDS)
    values = dict(fields)
    signed = client_key + "".join(values[k] for k in sorted(values) if k != "sig")
    if hashlib.md5(signed.encode("utf-8")).hexdigest() != values["sig"]:
        return "the signature does not verify"
    return ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--settings", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--count", type=int, default=0)
    args = parser.parse_args()
    with open(args.settings) as f:
        client_key = json.load(f)["user_center_client_key"]
    seen = {"events": 0}

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8")
            fields = parse_qsl(body, keep_blank_values=True)
            problem = check(fields, client_key) if self.path == "/api/stat/prelogin" else "unknown path " + self.path
            if problem:
                say("TRACKING REJECTED %s" % problem)
                self.send_response(400)
                self.end_headers()
                return
            values = dict(fields)
            seen["events"] += 1
            say("TRACKING %s sn=%s client_ver=%s signed ok" % (values["event_id"], values["event_sn"],
                                                              values["client_ver"]))
            reply = json.dumps({"code": 0}).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)
            if args.count and seen["events"] >= args.count:
                server.shutting_down = True

        def log_message(self, *_):
            pass

    server = HTTPServer(("127.0.0.1", args.port), Handler)
    server.shutting_down = False
    print("PORT %d" % server.server_address[1], flush=True)
    while not server.shutting_down:
        server.handle_request()
    return 0


if __name__ == "__main__":
    sys.exit(main())
