#!/usr/bin/env python3
"""A loopback HTTP file server that misbehaves on request, for the download and loader tests.

Serves the files below --root with real range requests (Range, If-Range, 206/416), an ETag and a
Last-Modified. Prints "PORT <n>" on its first line once it listens on 127.0.0.1.

Control (JSON):
  POST /_control/rules     replaces the rules: a list of objects, tried in order for every file
                           request; the first whose "match" (a path prefix, default "") fits and whose
                           "times" (default: unlimited) is not used up applies:
                             "status": n          answer n with a short body instead of the file
                             "head_delay": s      wait s seconds before answering
                             "ignore_range": true answer 200 with the whole file whatever the range
                             "drop_after": n      send n bytes of the body, then close the connection
                             "stall_after": n     send n bytes, then stall for "stall_seconds" (default 30)
                             "rate": b            send the body at about b bytes per second
                             "length": n          announce a Content-Length of n, whatever follows
                             "endless": true      after the file, send zeros for ever (chunked
                                                  unless "length" is given)
  GET  /_control/requests  the file requests so far: [{"method", "path", "range", "if_range"}]
  POST /_control/reset     forgets the rules and the requests
  POST /_echo              answers 200 with "<content type>|<body>" (form posts)
Standard library only.
"""
import argparse
import email.utils
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = 65536


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.rules = []
        self.requests = []

    def take_rule(self, path):
        with self.lock:
            for rule in self.rules:
                if not path.startswith(rule.get("match", "")):
                    continue
                times = rule.get("times", -1)
                if times == 0:
                    continue
                if times > 0:
                    rule["times"] = times - 1
                return rule
        return {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FaultServer/1"

    def log_message(self, *args):
        pass

    def body_json(self):
        length = int(self.headers.get("Content-Length") or 0)
        return json.loads(self.rfile.read(length) or b"null")

    def answer(self, status, body=b"", content_type="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_POST(self):
        state = self.server.state
        if self.path == "/_control/rules":
            rules = self.body_json() or []
            with state.lock:
                state.rules = rules
            return self.answer(200, b"ok")
        if self.path == "/_control/reset":
            with state.lock:
                state.rules, state.requests = [], []
            return self.answer(200, b"ok")
        if self.path.startswith("/_echo"):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length)
            return self.answer(200, (self.headers.get("Content-Type", "") + "|").encode() + body)
        self.serve_file()

    def do_GET(self):
        if self.path == "/_control/requests":
            with self.server.state.lock:
                text = json.dumps(self.server.state.requests)
            return self.answer(200, text.encode(), "application/json")
        self.serve_file()

    def serve_file(self):
        state = self.server.state
        path = self.path.split("?", 1)[0]
        with state.lock:
            state.requests.append({"method": self.command, "path": path,
                                   "range": self.headers.get("Range", ""),
                                   "if_range": self.headers.get("If-Range", "")})
        rule = state.take_rule(path)
        if rule.get("head_delay"):
            time.sleep(rule["head_delay"])
        if rule.get("status"):
            return self.answer(rule["status"], b"fault injected")

        file = os.path.realpath(os.path.join(self.server.root, path.lstrip("/")))
        if not file.startswith(self.server.root + os.sep) or not os.path.isfile(file):
            return self.answer(404, b"not found")
        info = os.stat(file)
        size = info.st_size
        etag = '"%x-%x"' % (info.st_mtime_ns, size)
        modified = email.utils.formatdate(info.st_mtime, usegmt=True)

        start, end = 0, size - 1
        status = 200
        wanted = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range")
        if wanted.startswith("bytes=") and not rule.get("ignore_range") and if_range in (None, etag, modified):
            first, _, last = wanted[6:].partition("-")
            start = int(first)
            if last:
                end = min(int(last), size - 1)
            if start >= size:
                return self.answer(416, b"", extra=[("Content-Range", "bytes */%d" % size)])
            status = 206

        endless = rule.get("endless")
        chunked = endless and "length" not in rule
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(rule.get("length", end - start + 1)))
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", modified)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Connection", "close")
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        self.close_connection = True
        if self.command == "HEAD":
            return

        budget = end - start + 1
        cut = rule.get("drop_after", rule.get("stall_after"))
        if cut is not None:
            budget = min(budget, cut)
        rate = rule.get("rate")

        def send(piece):
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)

        try:
            with open(file, "rb") as f:
                f.seek(start)
                while budget > 0:
                    piece = f.read(min(CHUNK, budget, rate or CHUNK))
                    if not piece:
                        break
                    send(piece)
                    budget -= len(piece)
                    if rate:
                        self.wfile.flush()
                        time.sleep(len(piece) / rate)
            zeros = bytes(CHUNK)
            while endless:
                send(zeros)
            self.wfile.flush()
            if "stall_after" in rule:
                time.sleep(rule.get("stall_seconds", 30))
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_HEAD = do_GET


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up (time-outs, stops) are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.root = os.path.realpath(args.root)
    server.state = State()
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.05)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
