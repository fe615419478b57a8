"""Start and drive the calculation server for tests (stdlib only).

    from calcserver import CalcServer
    with CalcServer() as server:
        url = server.wsdl_url("rpc-encoded", "normal")
        ...                      # run a client against url
        call = server.last_call()  # what the server received and sent

Run as a program it starts a server, prints "PORT STATE_DIR" on one line
and keeps it running until its standard input is closed or it is
terminated, so that a test written in any language can use it:

    /usr/bin/python3 tests/server/calcserver.py
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
STYLES = ("rpc-encoded", "rpc-literal", "doc-literal")
MODES = ("normal", "error-reply", "fault", "http500", "http500-fault",
         "not-xml", "truncated", "bomb", "xxe", "deep", "slow", "multiref",
         "huge-count", "tally")


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class CalcServer:
    """One server process on a free loopback port with a private state
    directory; both are gone after stop()."""

    def __init__(self, workers=4, start_timeout=20.0):
        self.workers = workers
        self.start_timeout = start_timeout
        self.port = None
        self.state_dir = None
        self._proc = None
        self._log = None

    # -- lifecycle ---------------------------------------------------------

    def start(self):
        self.state_dir = tempfile.mkdtemp(prefix="calcserver-")
        env = dict(os.environ,
                   OROVELA_CALCSERVER_STATE=self.state_dir,
                   PHP_CLI_SERVER_WORKERS=str(self.workers))
        deadline = time.monotonic() + self.start_timeout
        # The port is free when chosen but may be taken before php binds it;
        # a server that exits at once is retried on another port.
        while True:
            self.port = _free_port()
            self._log = open(os.path.join(self.state_dir, "server.log"), "ab")
            self._proc = subprocess.Popen(
                ["bash", os.path.join(HERE, "run-server.sh"), str(self.port),
                 self.state_dir],
                env=env, stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=subprocess.STDOUT, start_new_session=True)
            if self._wait_ready(deadline):
                return self
            self._kill()
            if time.monotonic() > deadline:
                log = self._read_log()
                self.stop()
                raise RuntimeError("calculation server did not start:\n" + log)

    def _wait_ready(self, deadline):
        while time.monotonic() < deadline:
            if self._proc.poll() is not None:
                return False
            try:
                with urllib.request.urlopen(self.base_url + "/health",
                                            timeout=2) as r:
                    if r.status == 200:
                        return True
            except (urllib.error.URLError, OSError):
                pass
            time.sleep(0.05)
        return False

    def _read_log(self):
        try:
            with open(os.path.join(self.state_dir, "server.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def _kill(self):
        if self._proc is not None and self._proc.poll() is None:
            # The server runs in its own session: its workers go with it.
            try:
                os.killpg(self._proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self._proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self._proc.pid, signal.SIGKILL)
                self._proc.wait()
        self._proc = None
        if self._log is not None:
            self._log.close()
            self._log = None

    def stop(self):
        self._kill()
        if self.state_dir is not None:
            shutil.rmtree(self.state_dir, ignore_errors=True)
            self.state_dir = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- addresses ---------------------------------------------------------

    @property
    def base_url(self):
        return "http://127.0.0.1:%d" % self.port

    def wsdl_url(self, style="rpc-encoded", mode="normal", **query):
        """URL of the description of `style` whose endpoint answers in
        `mode`; query parameters (e.g. delay=2 for mode slow) are carried
        over to the endpoint address."""
        return self._url("wsdl", style, mode, query)

    def soap_url(self, style="rpc-encoded", mode="normal", **query):
        return self._url("soap", style, mode, query)

    def _url(self, kind, style, mode, query):
        if style not in STYLES:
            raise ValueError("unknown style %r" % style)
        if mode not in MODES:
            raise ValueError("unknown mode %r" % mode)
        url = "%s/%s/%s/%s" % (self.base_url, kind, style, mode)
        if query:
            url += "?" + urllib.parse.urlencode(query)
        return url

    # -- state -------------------------------------------------------------

    def _get_json(self, path):
        try:
            with urllib.request.urlopen(self.base_url + path, timeout=10) as r:
                return json.loads(r.read().decode("utf-8"))
        except urllib.error.HTTPError as e:
            if e.code == 404:
                return None
            raise

    def last_call(self):
        """The last SOAP call as recorded by the server (see README), or
        None before the first one."""
        return self._get_json("/last-call")

    def clear_last_call(self):
        req = urllib.request.Request(self.base_url + "/last-call",
                                     method="DELETE")
        urllib.request.urlopen(req, timeout=10).close()

    def operations(self):
        """The argument tables: {operation: [{role, kind, direction}]}."""
        return self._get_json("/operations")


def _main():
    server = CalcServer().start()
    try:
        print(server.port, server.state_dir, flush=True)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        sys.stdin.read()
    finally:
        server.stop()


if __name__ == "__main__":
    _main()
