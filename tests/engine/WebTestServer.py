#!/usr/bin/env python3
"""Loopback servers for the web request tests.

Usage: WebTestServer.py FILES_DIR [CERT KEY]
Prints "PORTS <http> <silent> <https or 0>" and serves until its standard input closes:
- http: /text (UTF-8), /missing (404 with a body), /echo (POST: content type and body back),
  /files/<name> (from FILES_DIR), /to-file (a redirect to a file:// address);
- silent: accepts connections and never answers;
- https (with CERT and KEY): /text over TLS with the given, self-signed certificate.
"""
import http.server
import os
import socket
import ssl
import sys
import threading
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    files = "."

    def log_message(self, *args):
        pass

    def reply(self, code, body, ctype="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = urllib.parse.urlparse(self.path).path
        if path == "/text":
            self.reply(200, "h\u00e9llo w\u00f6rld \u4e2d".encode("utf-8"), "text/plain; charset=utf-8", [("X-Test", "yes")])
        elif path == "/missing":
            self.reply(404, b"no such page", "text/plain")
        elif path == "/to-file":
            self.reply(302, b"", extra=[("Location", "file:///etc/hostname")])
        elif path.startswith("/files/"):
            name = os.path.basename(path)
            try:
                with open(os.path.join(self.files, name), "rb") as f:
                    self.reply(200, f.read())
            except OSError:
                self.reply(404, b"")
        else:
            self.reply(404, b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.reply(200, (self.headers.get("Content-Type", "") + "|").encode() + body, "text/plain")


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    Handler.files = sys.argv[1]
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    serve(plain)

    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    held = []

    def hold():
        while True:
            conn, _ = silent.accept()
            held.append(conn)  # never read, never answered

    threading.Thread(target=hold, daemon=True).start()

    tls_port = 0
    if len(sys.argv) >= 4:
        secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        serve(secure)
        tls_port = secure.server_address[1]

    print("PORTS %d %d %d" % (plain.server_address[1], silent.getsockname()[1], tls_port), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
