"""What the end-to-end runs of the client programs stand on: the
calculation server on loopback, a fresh working directory per run with
TEMPORAL (and TXT.txt, end.txt) as the host writes them, running a client
natively or under Wine, and reading TEMPORAL back.

The clients are those of the build's registry, REMCALC_CATALOG (the
clients.json that clients/common/ClientProgram.cmake writes: program,
folder, operations, built program, example workspaces). A registered
program that is not built fails every case that needs the programs; it is
never passed over. For Windows builds REMCALC_RUNNER names the program
that starts them (the Wine runner) and REMCALC_WINDOWS is set: paths
handed to a client are then Windows paths (Z: is the root of the file
system under Wine).
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from calcserver import CalcServer  # noqa: E402


def load_catalog():
    path = os.environ.get("REMCALC_CATALOG")
    if not path:
        raise RuntimeError("REMCALC_CATALOG is not set: run through CTest, "
                           "or point it at BUILD/clients/clients.json")
    with open(path, encoding="utf-8") as f:
        return json.load(f)["clients"]


CLIENTS = load_catalog()
PROGRAMS = {c["program"]: c["path"] for c in CLIENTS}
OPERATION_OF = {op: c["program"] for c in CLIENTS for op in c["operations"]}
RUN_TIMEOUT = 60  # seconds; a client that takes longer is hung
# A tls call's TEMPORAL that every server behaviour can answer.
TLS_IN = ["h", "x", "1", "2", "1", "3"]
RUNNER = os.environ.get("REMCALC_RUNNER", "").split()
WINDOWS = bool(os.environ.get("REMCALC_WINDOWS"))


def missing_programs():
    """Registered programs that the build did not make, with why."""
    return ["%s (%s)" % (c["program"], c["path"] or "not built")
            for c in CLIENTS
            if not c["path"] or not os.path.isfile(c["path"])]


def host_path(path):
    """`path` as the host would write it on the client's platform."""
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


# -- running a client ------------------------------------------------------

class Run:
    """One client run in a fresh working directory."""

    def __init__(self, program, temporal, txt=None, location=(),
                 env=None, end_before=None, background=False, directory=None):
        self.dir = directory or tempfile.mkdtemp(prefix="remcalc-e2e-")
        self.program = program
        self.inputs = (temporal, txt, end_before)
        self.background = background
        self.retried = False
        self.place_inputs()
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        environment.update(env or {})
        command = [*RUNNER, PROGRAMS[program], *location]
        if WINDOWS:
            # The command line as the host makes it: the program, then the
            # location text.
            environment["REMCALC_COMMAND_LINE"] = " ".join(
                ['"%s"' % host_path(PROGRAMS[program]), *location])
            command = RUNNER
        self.command, self.environment = command, environment
        self.start()
        if not background:
            self.wait()

    def place_inputs(self):
        temporal, txt, end_before = self.inputs
        if temporal is not None:
            write(os.path.join(self.dir, "TEMPORAL"), temporal)
        if txt is not None:
            write(os.path.join(self.dir, "TXT.txt"), txt)
        if end_before is not None:
            write(os.path.join(self.dir, "end.txt"), end_before)

    def start(self):
        self.proc = subprocess.Popen(self.command,
                                     cwd=self.dir, env=self.environment,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)

    def wait(self):
        try:
            self.output, _ = self.proc.communicate(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.communicate()
            # Under Wine, a start now and then never gets going when many
            # programs start at once in one prefix (seen about once in a few
            # hundred starts, never natively). Such a run is started once
            # more on fresh inputs, and said so; a second hang fails.
            if WINDOWS and not self.background and not self.retried:
                self.retried = True
                sys.stderr.write("note: %s hung under Wine; started again\n"
                                 % self.program)
                for name in ("TEMPORAL", "TXT.txt", "end.txt"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                self.place_inputs()
                self.start()
                return self.wait()
            raise AssertionError("%s did not finish within %d s"
                                 % (self.program, RUN_TIMEOUT))
        self.status = self.proc.returncode
        return self

    def path(self, name):
        return os.path.join(self.dir, name)

    def temporal(self):
        with open(self.path("TEMPORAL"), "rb") as f:
            data = f.read()
        assert data.endswith(b"\r\n") or data == b"", data[-40:]
        return [line.decode("cp1252") for line in data.split(b"\r\n")[:-1]]

    def finished_properly(self):
        return (self.status == 0 and os.path.isfile(self.path("end.txt"))
                and os.path.getsize(self.path("end.txt")) == 0)

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def write(path, content):
    if isinstance(content, list):
        content = "".join(line + "\r\n" for line in content)
    if isinstance(content, str):
        content = content.encode("cp1252")
    with open(path, "wb") as f:
        f.write(content)


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ServerTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = missing_programs()
        if missing:
            raise AssertionError("registered programs missing from the "
                                 "build: %s" % ", ".join(missing))
        cls.server = CalcServer().start()
        cls.tables = cls.server.operations()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def run_case(self, program, temporal, style="rpc-encoded", mode="normal",
                 query=None, **kwargs):
        self.server.clear_last_call()
        location = kwargs.pop("location", None)
        if location is None:
            location = [self.server.wsdl_url(style, mode, **(query or {}))]
        run = Run(program, temporal, location=location, **kwargs)
        self.addCleanup(run.cleanup)
        self.assertTrue(run.finished_properly(),
                        "exit %s, end.txt %s, output %r" % (
                            run.status, os.path.exists(run.path("end.txt")),
                            run.output[-2000:]))
        return run
