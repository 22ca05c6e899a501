#!/usr/bin/env python3
"""A second, independent implementation of the service contract, for tests.

It shares no code with the C++ side: gzip comes from Python's zlib (with a
file name, a time stamp and OS 3 in the header, as other gzip writers make it),
AES-128-CBC from the openssl command line, and the answers are compact JSON
with marker headers in another letter case.

    alt_service.py DATA_DIR MODE      prints "listening on PORT" and serves until killed
MODE picks how it answers: ok, no-markers, upper-markers, status-500,
garbage-body, plain-json, code-1, no-data, no-model, not-json, slow.
"""
import base64
import json
import os
import struct
import subprocess
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

KEY = b"Rilo#Vex!418736%".hex()
IV = b"KQXM739104827361".hex()


def aes(data, decrypt=False):
    args = ["openssl", "enc", "-aes-128-cbc", "-K", KEY, "-iv", IV] + (["-d"] if decrypt else [])
    done = subprocess.run(args, input=data, capture_output=True)
    if done.returncode != 0:
        raise ValueError("openssl failed")
    return done.stdout


def seal(text):
    plain = text.encode()
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = deflate.compress(plain) + deflate.flush()
    member = bytes([0x1F, 0x8B, 8, 8]) + struct.pack("<I", int(time.time())) + bytes([2, 3]) + b"answer.json\0"
    member += body + struct.pack("<II", zlib.crc32(plain), len(plain))
    b64 = base64.b64encode(aes(member)).decode()
    return "".join(b64[i:i + 76] + "\r\n" for i in range(0, len(b64), 76)).encode()  # other line length, CRLF


def open_envelope(body):
    cipher = base64.b64decode(b"".join(body.split()), validate=False)
    member = aes(cipher, decrypt=True)
    return json.loads(zlib.decompress(member, 16 + 15).decode())


class Handler(BaseHTTPRequestHandler):
    data_dir = "."
    mode = "ok"
    reports = {}

    def log_message(self, *args):
        pass

    def answer(self, status, body, markers=("Content-Encoding-X", "gzip", "Content-Encrypt", "AES")):
        self.send_response(status)
        if markers:
            self.send_header(markers[0], markers[1])
            self.send_header(markers[2], markers[3])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        try:
            request = open_envelope(raw)
        except Exception:
            self.answer(400, b"bad envelope", markers=None)
            return
        reply = {"code": 0}
        if self.path == "/v2/seravon/config":
            with open(os.path.join(self.data_dir, "catalogue.json"), encoding="utf-8") as f:
                catalogue = json.load(f)
            reply["data"] = {"model": catalogue["model"] if isinstance(catalogue, dict) else catalogue}
        elif self.path == "/v2/seravon/model":
            path = os.path.join(self.data_dir, "models", str(request.get("value", "")) + ".json")
            if "/" in str(request.get("value", "/")) or not os.path.isfile(path):
                reply = {"code": 404}
            else:
                with open(path, encoding="utf-8") as f:
                    reply["data"] = json.load(f)
        elif self.path == "/v1/report":
            Handler.reports[request.get("rid")] = request
        else:
            self.answer(404, b"", markers=None)
            return
        self.reply(reply)

    def reply(self, reply):
        mode = self.mode
        if mode == "slow":
            time.sleep(30)
        if mode == "code-1":
            reply["code"] = 1
        if mode == "no-data":
            reply.pop("data", None)
        if mode == "no-model" and "data" in reply and "model" in reply["data"]:
            reply["data"] = {"other": 1}
        text = json.dumps(reply, ensure_ascii=False, separators=(",", ":"))
        if mode == "not-json":
            text = "{this is not json"
        if mode == "status-500":
            self.answer(500, seal(text))
        elif mode == "no-markers":
            self.answer(200, seal(text), markers=("Content-Encrypt", "AES", "X-Encoding-X", "gzip"))
        elif mode == "upper-markers":
            self.answer(200, seal(text), markers=("CONTENT-ENCODING-X", "GZIP", "content-encrypt", "aes"))
        elif mode == "garbage-body":
            self.answer(200, b"SGVsbG8gd29ybGQhIQ==\n")
        elif mode == "plain-json":
            self.answer(200, text.encode())
        else:
            self.answer(200, seal(text))


def main():
    Handler.data_dir, Handler.mode = sys.argv[1], sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("listening on %d" % server.server_address[1], flush=True)
    # Ends by itself should the test that started it go away.
    threading.Timer(300, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
