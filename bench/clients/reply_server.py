"""Loopback HTTP server that answers every SOAP call with a prepared reply.

    reply_server.py DIR

DIR holds, for each case C and style S, the files S.wsdl (a service
description whose soap:address is the text @ADDRESS@) and C.S.xml (the reply
body). GET /wsdl/S/C serves the description pointing at /soap/S/C; POST
/soap/S/C reads the request and answers with C.S.xml at once. Every file is
read into memory at start, so the time of an answer is only the time of
sending it. Prints the port on one line, then serves until terminated.
"""

import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    folder = sys.argv[1]
    wsdl = {}
    replies = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if name.endswith(".wsdl"):
            wsdl[name[:-5]] = data
        elif name.endswith(".xml"):
            case, style = name[:-4].split(".", 1)
            replies[(style, case)] = data

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body, ctype="text/xml; charset=utf-8"):
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            parts = self.path.strip("/").split("/")
            if len(parts) == 3 and parts[0] == "wsdl" and parts[1] in wsdl:
                address = "http://127.0.0.1:%d/soap/%s/%s" % (
                    self.server.server_port, parts[1], parts[2])
                self.answer(200, wsdl[parts[1]].replace(b"@ADDRESS@", address.encode()))
            else:
                self.answer(404, b"not found\n", "text/plain")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            remaining = length
            while remaining > 0:
                chunk = self.rfile.read(min(remaining, 1 << 20))
                if not chunk:
                    break
                remaining -= len(chunk)
            parts = self.path.strip("/").split("/")
            key = (parts[1], parts[2]) if len(parts) == 3 else None
            if parts[0] == "soap" and key in replies:
                self.answer(200, replies[key])
            else:
                self.answer(404, b"not found\n", "text/plain")

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
