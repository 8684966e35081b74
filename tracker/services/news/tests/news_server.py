#!/usr/bin/env python3
"""A news server for the news reader's tests, on 127.0.0.1.

news_server.py MODE PORT_FILE LOG_FILE [NEWS_FILE]
  MODE: modified    HEAD and GET answer 200 with NEWS_FILE; HEAD answers 304 when If-Modified-Since is sent
        closeget    HEAD answers 200, a GET is closed without an answer
        empty       HEAD answers 200, GET answers 200 with no body
        redirect    HEAD answers 200, GET redirects to a file: address
        silent      connections are taken and never answered
The port it listens on is written to PORT_FILE; each request is logged as "METHOD ims=<header>".
"""
import http.server
import socket
import sys
import threading
import time

mode, port_file, log_file = sys.argv[1], sys.argv[2], sys.argv[3]
news_file = sys.argv[4] if len(sys.argv) > 4 else None


def log(line):
    with open(log_file, "a") as f:
        f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def note(self):
        log("%s ims=%s agent=%s" % (self.command, self.headers.get("If-Modified-Since", ""),
                                    self.headers.get("User-Agent", "")))

    def body(self):
        with open(news_file, "rb") as f:
            return f.read()

    def do_HEAD(self):
        self.note()
        if mode == "modified" and self.headers.get("If-Modified-Since"):
            self.send_response(304)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()

    def do_GET(self):
        self.note()
        if mode == "closeget":
            self.close_connection = True
            return
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", "file:///etc/hostname")
            self.end_headers()
            return
        data = b"" if mode == "empty" else self.body()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def write_port(port):
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    import os
    os.rename(port_file + ".tmp", port_file)


if mode == "silent":
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    write_port(s.getsockname()[1])
    held = []
    while True:
        c, _ = s.accept()
        log("SILENT")
        held.append(c)
else:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    write_port(server.server_address[1])
    server.serve_forever()
