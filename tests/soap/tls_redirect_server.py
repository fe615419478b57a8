#!/usr/bin/env python3
"""tls_redirect_server.py CERT KEY HTTP_BASE

An HTTPS server on a free loopback port for the transport's redirect tests.
Prints one line "PORT" and serves until its standard input closes.

  GET /description         200, text/xml, a fixed small body
  GET /to-https            302 to https://127.0.0.1:PORT/description
  GET /to-http/REST        302 to HTTP_BASE/REST
"""
import http.server
import ssl
import sys
import threading

BODY = b'<?xml version="1.0"?><seguro/>\n'


def main():
    cert, key, http_base = sys.argv[1:4]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            port = self.server.server_address[1]
            if self.path == "/description":
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(len(BODY)))
                self.end_headers()
                self.wfile.write(BODY)
                return
            if self.path == "/to-https":
                target = "https://127.0.0.1:%d/description" % port
            elif self.path.startswith("/to-http/"):
                target = http_base.rstrip("/") + self.path[len("/to-http"):]
            else:
                self.send_error(404)
                return
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
