"""End-to-end runs of the six client programs against the calculation
server on loopback.

Each case is one row: the program, TEMPORAL (and TXT.txt) as the host
writes them, how the server behaves, and what TEMPORAL, end.txt and the
server's record of the call must show afterwards. Every run happens in a
fresh temporary working directory, without a display unless the case's
class provides one. The harness (the build's registry of clients, server,
working directories, running a client natively or under Wine) is
e2e_support.py; what a result must look like given the server's answer is
e2e_expected.py. The groups of a client's environment and of its windows
are in e2e_environment_cases.py and e2e_window_cases.py, run by name from
here as well.

Run with /usr/bin/python3; extra arguments go to unittest (e.g. a class).
"""

import http.server
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

from e2e_expected import FAULT_HEAD, FAULT_TAIL, answer_lines, plan
from e2e_support import (CLIENTS, OPERATION_OF, RUN_TIMEOUT, TLS_IN, WINDOWS,
                         Run, ServerTestCase, closed_port, host_path)
# The groups that start a client from a GUI host or show its window; they
# are run by name from here like the rest.
from e2e_window_cases import HighDpiWindow, NoConsole, Window  # noqa: F401
# The groups of what a client takes from its environment (the decimal
# separator, the code page, the trace), run by name from here too.
from e2e_environment_cases import CodePages, CommaLocale, Trace  # noqa: F401


# -- the operations' layouts -----------------------------------------------

# (name, operation, TEMPORAL lines, in arguments the server must receive)
# The result must be what the server answered, in the host's form.
V8 = ["1", "31", "1", "41", "1", "51", "1", "61"]
LAYOUT_CASES = [
    ("tls, counts 3 and 2", "tls",
     ["ab", "c", "3", "1", "2", "3", "2", "4", "5"],
     {"header1": "ab", "header2": "c", "inVector1": [1, 2, 3],
      "inVector2": [4, 5]}),
    ("tls, zero count shifts the next block, surplus ignored", "tls",
     ["ab", "c", "0", "2", "1.5", "2", "99", "98"],
     {"header1": "ab", "header2": "c", "inVector1": [], "inVector2": [1.5, 2]}),
    ("VOLUMENES, sizes 2,0,1,1,1,1,1,1 (32 lines)", "VOLUMENES",
     ["h", "", "0.5", "2", "11", "12", "0", "1", "31", "-2", "1", "41", "1",
      "51", "3", "4", "5", "6", "7", "8", "1", "61", "1", "71", "1", "81",
      "9", "10", "11", "12", "13", "1E-3"],
     dict({"header1": "h", "header2": "", "inValue1": 0.5,
           "inVector1": [11, 12], "inVector2": [], "inVector3": [31],
           "inValue2": -2, "inVector4": [41], "inVector5": [51],
           "inVector6": [61], "inVector7": [71], "inVector8": [81],
           "inValue14": 0.001},
          **{"inValue%d" % k: k for k in range(3, 14)})),
    ("ISO, selector and one value", "ISO",
     ["h", "x", "LINEAL", *V8, "2.25", *V8, "surplus"],
     {"header1": "h", "header2": "x", "selector": "LINEAL",
      "inVector1": [31], "inVector2": [41], "inVector3": [51],
      "inVector4": [61], "inValue1": 2.25, "inVector5": [31],
      "inVector6": [41], "inVector7": [51], "inVector8": [61]}),
    ("ISO_KRIGEADO, seven more values", "ISO_KRIGEADO",
     ["h", "x", "KRIGEADO", *V8, "2.25", *V8, "1", "2", "3", "4", "5", "6",
      "7"],
     dict({"header1": "h", "header2": "x", "inVector1": [31],
           "inVector2": [41], "inVector3": [51], "inVector4": [61],
           "inValue1": 2.25, "inVector5": [31], "inVector6": [41],
           "inVector7": [51], "inVector8": [61]},
          **{"inValue%d" % k: k - 1 for k in range(2, 9)})),
    ("PERFILES, zero count for inVector5, surplus ignored", "PERFILES",
     ["h", "x", "1", "1", "1", "2", "1", "3", "1", "4", "0", "50", "1", "6",
      "1", "7", "1", "8", "2", "9", "10", "61", "62", "63", "64", "65", "s"],
     {"header1": "h", "header2": "x", "inVector1": [1], "inVector2": [2],
      "inVector3": [3], "inVector4": [4], "inVector5": [], "inValue1": 50,
      "inVector6": [6], "inVector7": [7], "inVector8": [8],
      "inVector9": [9, 10], "inValue2": 61, "inValue3": 62, "inValue4": 63,
      "inValue5": 64, "inValue6": 65}),
    ("GOTA, zero count for inVector5", "GOTA",
     ["h", "x", "2", "1", "2", "1", "3", "1", "4", "1", "5", "0", "-61",
      "62", "63", "64", "65", "66"],
     {"header1": "h", "header2": "x", "inVector1": [1, 2], "inVector2": [3],
      "inVector3": [4], "inVector4": [5], "inVector5": [], "inValue1": -61,
      "inValue2": 62, "inValue3": 63, "inValue4": 64, "inValue5": 65,
      "inValue6": 66}),
    ("MLCV, zero count for inVector2, surplus ignored", "MLCV",
     ["h", "x", "1", "1", "0", "2", "3", "4", "1", "5", "s"],
     {"header1": "h", "header2": "x", "inVector1": [1], "inVector2": [],
      "inVector3": [3, 4], "inVector4": [5]}),
]

# (name, program, TEMPORAL lines, expected TEMPORAL lines): explicit outputs
# through a plan in header2.
P = plan
PLAN_CASES = [
    ("tls, 2 x 2 and 0 x 0: eight lines", "remcalc-TLS",
     ["h", P(outRows1=2, outCols1=2, outGrid1=[1, 2, 3, 4]), "0", "0"],
     ["2", "2", " 1 ", " 2 ", " 3 ", " 4 ", "0", "0"]),
    ("tls, 2.5 x 1 gives 2 lines, 3.5 x 1 gives 4", "remcalc-TLS",
     ["h", P(outRows1=2.5, outCols1=1, outGrid1=[1, 2, 3, 4, 5],
             outRows2=3.5, outCols2=1, outGrid2=[-1, -2, -3, -4, -5]),
      "0", "0"],
     ["2.5", "1", " 1 ", " 2 ", "3.5", "1", "-1 ", "-2 ", "-3 ", "-4 "]),
    ("tls, short second grid", "remcalc-TLS",
     ["h", P(outRows1=1, outCols1=1, outGrid1=[0.125], outRows2=2,
             outCols2=3, outGrid2=[1e-7, -2e20])],
     ["1", "1", " 0.125 ", "2", "3", " 1E-07 ", "-2E+20 "]),
    ("VOLUMENES, unset outputs: eleven lines", "remcalc-VOLUMENES",
     ["h", P()], ["0"] * 11),
    ("VOLUMENES, 2.5 x 1 gives 2 lines, 3.5 x 1 gives 3", "remcalc-VOLUMENES",
     ["h", P(outValue1=-0.5, outRows1=2.5, outCols1=1, outGrid1=[1, 2, 3],
             outRows2=3.5, outCols2=1, outGrid2=[4, 5, 6, 7])],
     ["-0.5", "2.5", "1", " 1 ", " 2 ", "3.5", "1", " 4 ", " 5 ", " 6 ",
      "0", "0", "0", "0", "0", "0"]),
    ("ISO, 2 x 2, 1 x 3, 0 x 0: 23 lines", "remcalc",
     ["h", P(outRows1=2, outCols1=2, outGrid1=[1, 2, 3, 4], outRows2=1,
             outCols2=3, outGrid2=[5, 6, 7]), ""],
     ["2", "2", " 1 ", " 2 ", " 3 ", " 4 ", "1", "3", " 5 ", " 6 ", " 7 "]
     + ["0"] * 12),
    ("ISO_KRIGEADO, all eight grids", "remcalc",
     ["h", P(**{k: v for g in range(1, 9) for k, v in
                (("outRows%d" % g, 1), ("outCols%d" % g, 1),
                 ("outGrid%d" % g, [g + 0.5]))}), "KRIGEADO"],
     [x for g in range(1, 9) for x in ("1", "1", " %g " % (g + 0.5))]),
    ("PERFILES, 2 x 3 and three empty grids: 14 lines, long vector cut",
     "remcalc-PERFILES",
     ["h", P(outRows1=2, outCols1=3, outGrid1=[1, 2, 3, 4, 5, 6, 7])],
     ["2", "3", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 "] + ["0"] * 6),
    ("GOTA, 2 x 3 and 1 x 0: 10 lines", "remcalc-GOTA",
     ["h", P(outRows1=2, outCols1=3, outGrid1=[1, 2, 3, 4, 5, 6],
             outRows2=1, outCols2=0, outGrid2=[9])],
     ["2", "3", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", "1", "0"]),
    ("MLCV, seven lines, integral 3 without separator", "remcalc-MLCV",
     ["h", P(outValue1=3, outValue2=-2.5, outValue7=1e15), "3", "1", "2",
      "3", "0", "0", "0"],
     ["3", "-2.5", "0", "0", "0", "0", "1E+15"]),
]


def sent_lines(table, args):
    """The in arguments as TEMPORAL lines carry them, in call order: a text
    as itself, a double as its number, a vector as its count and elements."""
    lines = []
    for entry in table:
        if entry["direction"] != "in":
            continue
        v = args[entry["role"]]
        if isinstance(v, list):
            lines += [len(v), *v]
        else:
            lines.append(v)
    return lines


def matches(line, value):
    if isinstance(value, str):
        return line == value
    try:
        return float(line) == value
    except ValueError:
        return False


class AnswerCheck:
    def check_answer_written(self, run, call, client):
        """TEMPORAL holds exactly what the server answered, in the host's
        form."""
        self.assertIsNotNone(call["outputs"], call)
        self.assertEqual(run.temporal(),
                         answer_lines(self.tables, client["operations"],
                                      call["outputs"]))


class OperationLayouts(AnswerCheck, ServerTestCase):
    def test_inputs_reach_the_server_and_the_answer_comes_back(self):
        for name, operation, temporal, args in LAYOUT_CASES:
            with self.subTest(name):
                program = OPERATION_OF[operation]
                run = self.run_case(program, temporal)
                call = self.server.last_call()
                self.assertEqual(call["operation"], operation)
                table = self.tables[operation]
                ins = [e["role"] for e in table if e["direction"] == "in"]
                self.assertEqual({r: call["args"][r] for r in ins}, args)
                client = next(c for c in CLIENTS if c["program"] == program)
                self.check_answer_written(run, call, client)

    def test_explicit_outputs(self):
        for name, program, temporal, expected in PLAN_CASES:
            with self.subTest(name):
                self.assertEqual(self.run_case(program, temporal).temporal(),
                                 expected)

    def test_selector(self):
        for selector, operation in (("KRIGEADO", "ISO_KRIGEADO"),
                                    ("krigeado", "ISO"),
                                    ("KRIGEADO ", "ISO"), ("", "ISO")):
            with self.subTest(repr(selector)):
                self.run_case("remcalc", ["h", "x", selector] + ["0"] * 4
                              + ["1"] + ["0"] * 4 + ["7"] * 7)
                call = self.server.last_call()
                self.assertEqual(call["operation"], operation)
                if operation == "ISO":
                    self.assertEqual(call["args"]["selector"], selector)
                    self.assertEqual(call["args"]["inValue1"], 1)
                else:
                    self.assertEqual(
                        [call["args"]["inValue%d" % k] for k in range(2, 9)],
                        [7] * 7)


# -- every client of the build's registry ------------------------------------

class RegisteredClients(AnswerCheck, ServerTestCase):
    def test_every_registered_client_on_its_example_workspaces(self):
        # Each example's lines reach the server in order (lines the call
        # does not carry may only be texts, such as remcalc's selector),
        # and the answer comes back.
        for client in CLIENTS:
            self.assertTrue(client["examples"],
                            "%s has no example workspace" % client["program"])
            for operation in client["operations"]:
                self.assertIn(operation, self.tables,
                              "the calculation server has no %s" % operation)
            for example in client["examples"]:
                with self.subTest(example):
                    with open(os.path.join(example, "TEMPORAL"), "rb") as f:
                        temporal = f.read()
                    with open(os.path.join(example, "TXT.txt"), "rb") as f:
                        txt = f.read()
                    run = self.run_case(client["program"], temporal, txt=txt)
                    call = self.server.last_call()
                    self.assertIn(call["operation"], client["operations"])
                    lines = temporal.decode("cp1252").split("\r\n")[:-1]
                    wanted = sent_lines(self.tables[call["operation"]],
                                        call["args"])
                    unsent = []
                    for line in lines:
                        if wanted and matches(line, wanted[0]):
                            wanted.pop(0)
                        else:
                            unsent.append(line)
                    self.assertEqual(wanted, [], "values not sent")
                    for line in unsent:
                        self.assertIsNone(
                            re.fullmatch(r"\s*[-+]?[0-9.,eE]+\s*", line),
                            "value line %r not sent" % line)
                    self.check_answer_written(run, call, client)


# -- the four outcomes, service descriptions, locations --------------------

class Outcomes(ServerTestCase):
    TLS_IN = TLS_IN

    def test_fault_report(self):
        for mode in ("fault", "http500-fault"):
            with self.subTest(mode):
                lines = self.run_case("remcalc-TLS", self.TLS_IN,
                                      mode=mode).temporal()
                self.assertEqual(len(lines), 1)
                self.assertTrue(lines[0].startswith(FAULT_HEAD), lines[0])
                self.assertRegex(lines[0], (FAULT_TAIL % "tls") + "$")

    def test_planned_fault_with_accents(self):
        fault = {"faultcode": "Server", "faultstring": "divisi\u00f3n por cero",
                 "faultactor": "", "detail": "l\u00ednea 3"}
        lines = self.run_case("remcalc-GOTA", ["h", P(fault=fault)]).temporal()
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith(FAULT_HEAD))
        self.assertTrue(lines[0].endswith(
            " faultstring=divisi\u00f3n por cero faultactor= detail=l\u00ednea 3"),
            lines[0])

    def test_failed_calls_without_a_fault(self):
        # No server, no location at all, an HTML error page, a reply that
        # is no XML or cut short: each is a failed call with empty fault
        # properties.
        cases = {
            "unreachable": {"location": [
                "http://127.0.0.1:%d/wsdl/rpc-encoded/normal" % closed_port()]},
            # The report shows the location without its password.
            "unreachable with credentials": {"location": [
                "http://usuario:clave-secreta@127.0.0.1:%d/wsdl/rpc-encoded/"
                "normal" % closed_port()]},
            "no command line": {"location": []},
            "http500": {"mode": "http500"}, "not-xml": {"mode": "not-xml"},
            "truncated": {"mode": "truncated"},
        }
        for name, kwargs in cases.items():
            with self.subTest(name):
                lines = self.run_case("remcalc-MLCV", self.TLS_IN,
                                      **kwargs).temporal()
                self.assertEqual(len(lines), 1)
                self.assertTrue(lines[0].startswith(FAULT_HEAD), lines[0])
                self.assertTrue(lines[0].endswith(
                    " faultcode= faultstring= faultactor= detail="), lines[0])
                self.assertNotIn("clave-secreta", lines[0])

    def test_reply_texts(self):
        ok = ["1", "1", " 5 ", "0", "0"]
        for reply, expected in (("error: sin datos", ["error: sin datos"]),
                                ("error", ["error"]),
                                ("error: a\u00f1o \u20ac", ["error: a\u00f1o \u20ac"]),
                                ("Error grave", ok), ("erro", ok)):
            with self.subTest(reply):
                temporal = ["h", P(reply=reply, outRows1=1, outCols1=1,
                                   outGrid1=[5])]
                self.assertEqual(
                    self.run_case("remcalc-TLS", temporal).temporal(), expected)
        self.assertEqual(self.run_case("remcalc-TLS", self.TLS_IN,
                                       mode="error-reply").temporal(),
                         ["error: datos insuficientes"])

    def test_descriptions_and_reply_forms(self):
        # tls (doubles) and ISO_KRIGEADO (32-bit integer counts) in every
        # binding style, and with a multi-reference reply.
        krigeado_in = ["h", "x", "KRIGEADO", "1", "2"] + ["0"] * 3 + ["0.5"] \
            + ["0"] * 4 + ["1", "2", "3", "4", "5", "6", "7"]
        krigeado_args = dict(
            {"header1": "h", "header2": "x", "inVector1": [2], "inValue1": 0.5},
            **{"inVector%d" % k: [] for k in range(2, 9)},
            **{"inValue%d" % k: k - 1 for k in range(2, 9)})
        runs = [("remcalc-TLS", "tls", self.TLS_IN,
                 {"header1": "h", "header2": "x", "inVector1": [2],
                  "inVector2": [3]}),
                ("remcalc", "ISO_KRIGEADO", krigeado_in, krigeado_args)]
        for program, operation, temporal, args in runs:
            operations = next(c["operations"] for c in CLIENTS
                              if c["program"] == program)
            for style, mode in (("rpc-encoded", "normal"),
                                ("rpc-literal", "normal"),
                                ("doc-literal", "normal"),
                                ("rpc-encoded", "multiref")):
                with self.subTest(operation + " " + style + " " + mode):
                    run = self.run_case(program, temporal, style=style,
                                        mode=mode)
                    call = self.server.last_call()
                    self.assertEqual(call["operation"], operation)
                    self.assertEqual({r: call["args"][r] for r in args}, args)
                    self.assertEqual(
                        run.temporal(),
                        answer_lines(self.tables, operations, call["outputs"]))

    def test_quoted_location_of_a_saved_description(self):
        # A path with a blank, quoted, arriving as two arguments joined by
        # one blank: the quotes reach the component, which loads the file.
        folder = tempfile.mkdtemp(prefix="remcalc-wsdl-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.mkdir(os.path.join(folder, "mis servicios"))
        wsdl = os.path.join(folder, "mis servicios", "calculo.wsdl")
        with urllib.request.urlopen(self.server.wsdl_url("doc-literal")) as r:
            with open(wsdl, "wb") as f:
                f.write(r.read())
        first, second = ('"' + host_path(wsdl) + '"').split(" ", 1)
        run = self.run_case("remcalc-TLS", self.TLS_IN,
                            location=[first, second])
        self.assertEqual(run.temporal()[:2], ["1", "6"])

    def test_old_end_flag_is_absent_until_temporal_is_written(self):
        run = Run("remcalc-TLS", self.TLS_IN, end_before="old",
                  location=[self.server.wsdl_url("rpc-encoded", "slow",
                                                 delay=1.5)],
                  background=True)
        self.addCleanup(run.cleanup)
        deadline = time.monotonic() + RUN_TIMEOUT
        while os.path.exists(run.path("end.txt")):  # the run deletes it
            self.assertIsNone(run.proc.poll(), "old end.txt never deleted")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        # From now on end.txt may appear only over a complete TEMPORAL.
        while run.proc.poll() is None and time.monotonic() < deadline:
            if os.path.exists(run.path("end.txt")):
                self.assertEqual(run.temporal()[:2], ["1", "6"])
            time.sleep(0.02)
        run.wait()
        self.assertTrue(run.finished_properly())
        self.assertEqual(run.temporal()[:2], ["1", "6"])

    def test_untrusted_certificate_is_refused(self):
        # An https server whose certificate no trusted authority signed:
        # the description is not fetched and the report names the
        # certificate.
        folder = tempfile.mkdtemp(prefix="remcalc-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        key, cert = (os.path.join(folder, n) for n in ("key.pem", "cert.pem"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                        "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        httpd = http.server.HTTPServer(("127.0.0.1", 0),
                                       http.server.BaseHTTPRequestHandler)
        httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
        httpd.handle_error = lambda *args: None  # the refused handshakes
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        self.addCleanup(httpd.server_close)
        self.addCleanup(httpd.shutdown)
        url = "https://127.0.0.1:%d/wsdl" % httpd.server_address[1]
        lines = self.run_case("remcalc-TLS", self.TLS_IN,
                              location=[url]).temporal()
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith(FAULT_HEAD), lines[0])
        # Wine's TLS here negotiates with no server, trusted or not, so under
        # Wine only the refusal itself is seen.
        self.assertIn("secure (TLS)" if WINDOWS else "certificate", lines[0])

    def test_hostile_replies_leak_nothing(self):
        for mode in ("xxe", "bomb"):
            with self.subTest(mode):
                lines = self.run_case("remcalc-TLS", self.TLS_IN,
                                      mode=mode).temporal()
                self.assertNotIn("OROVELA-XXE-MARKER", "\n".join(lines))
                self.assertLess(len("\n".join(lines)), 100000)


# -- inputs the host should not send, but might ----------------------------

class BadInputs(ServerTestCase):
    # (name, program, TEMPORAL bytes or lines or None, TXT.txt or None,
    #  check on the arguments the server received or None)
    CASES = [
        ("no TEMPORAL at all", "remcalc-TLS", None, None,
         lambda a: a["header1"] == "" and a["inVector1"] == []),
        ("empty TEMPORAL, empty TXT.txt", "remcalc-VOLUMENES", b"", b"",
         lambda a: a["inValue1"] == 0 and a["inVector8"] == []),
        ("short TEMPORAL: file ends inside a block", "remcalc-TLS",
         ["h", "x", "4", "1", "2"], None,
         lambda a: a["inVector1"] == [1, 2, 2, 2] and a["inVector2"] == [2, 2]),
        ("non-numbers", "remcalc-GOTA",
         ["h", "x", "dos", "1", "abc", "1", "7"] + ["x"] * 10, None,
         lambda a: a["inVector1"] == [] and a["inVector2"] == [0]),
        ("negative and zero counts", "remcalc-MLCV",
         ["h", "x", "-5", "0", "-1", "1", "8"], None,
         lambda a: a["inVector4"] == [8] and a["inVector1"] == []),
        ("count 2147483647 in a three-line file", "remcalc-PERFILES",
         ["h", "x", "2147483647"], None,
         lambda a: a["inVector1"] == [] and a["inValue6"] == 2147483647),
        ("count beyond 32 bits", "remcalc-TLS", ["h", "x", "1e12", "1", "5"],
         None, lambda a: a["inVector1"] == [] and a["inVector2"] == [5]),
        ("garbled bytes, lone line feeds, no line end at EOF", "remcalc",
         b"\xff\xfe\x80\n\r\r\nKRIGEADO\n3\n1\n2\n3", None,
         lambda a: (a["header1"] == "\u00ff\u00fe\u20ac" and a["selector"] == ""
                    and a["inVector1"] == [] and a["inVector2"] == [1, 2, 3])),
        ("binary noise", "remcalc-MLCV", bytes(range(256)) * 64, bytes(range(256)),
         None),
    ]

    def test_every_bad_input_ends_with_the_flag(self):
        for name, program, temporal, txt, check in self.CASES:
            with self.subTest(name):
                run = self.run_case(program, temporal, txt=txt)
                self.assertTrue(run.temporal(), "TEMPORAL rewritten")
                if check is not None:
                    args = self.server.last_call()["args"]
                    self.assertTrue(check(args), args)

    def test_results_that_size_no_grid(self):
        # Counts of 1E+300 x 1E+300 (or 2147483647 x 2147483647 for ISO):
        # the count lines are written, no element lines.
        tls = self.run_case("remcalc-TLS", ["h", "x"], mode="huge-count")
        self.assertEqual(tls.temporal()[:3], ["1E+300", "1E+300", "2"])
        iso = self.run_case("remcalc", ["h", "x", ""], mode="huge-count")
        self.assertEqual(iso.temporal()[:3], ["2147483647", "2147483647", "2"])
        nan = self.run_case("remcalc-GOTA", ["h", P(
            outRows1="NaN", outCols1=1, outGrid1=[1], outRows2="INF",
            outCols2=0, outGrid2=[2])])
        self.assertEqual(nan.temporal(), ["NaN", "1", "Inf", "0"])


# -- inputs the SOAP message cannot carry as they are -----------------------

class UnsendableInputs(ServerTestCase):
    def test_control_characters_fail_the_call_with_the_input_named(self):
        # (TEMPORAL's first lines, the input named); tab stays sendable.
        for h1, h2, named in [("a\x01b", "x", "header1 "),
                              ("h", "x\x1b[0m", "header2 ")]:
            with self.subTest(named):
                run = self.run_case("remcalc-TLS", [h1, h2, "1", "2", "0"])
                lines = run.temporal()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(
                    FAULT_HEAD + "The text " + named), lines[0])
                self.assertIn("control character", lines[0])
                self.assertIsNone(self.server.last_call(), "nothing was sent")
        run = self.run_case("remcalc-TLS", ["a\tb", "x", "1", "2", "0"])
        self.assertEqual(self.server.last_call()["args"]["header1"], "a\tb")

    def test_vector_longer_than_2_24_arrives_whole(self):
        # 16 777 217 values, about 250 MB of request: the server counts the
        # items in place (mode tally) rather than decoding them.
        n = (1 << 24) + 1
        temporal = b"h\r\nx\r\n%d\r\n" % n
        temporal += b"".join(b"%d\r\n" % (i % 10) for i in range(n))
        temporal += b"1\r\n9\r\n"
        run = self.run_case("remcalc-TLS", temporal, mode="tally")
        self.assertEqual(run.temporal(), ["0", "0", "0", "0"],
                         "a result, not an error")
        tally = self.server.last_call()["tally"]
        self.assertEqual(tally["inVector1"],
                         {"items": n, "first": "0", "last": str((n - 1) % 10)})
        self.assertEqual(tally["inVector2"]["items"], 1)


# -- where the host keeps a project ----------------------------------------

class NativePaths(ServerTestCase):
    def test_workspace_and_description_under_non_ascii_names(self):
        # The working directory and a saved description under names with
        # characters inside and outside Windows-1252, the description named
        # by an absolute path (with a drive letter on Windows), quoted.
        root = tempfile.mkdtemp(prefix="remcalc-paths-")
        self.addCleanup(shutil.rmtree, root, True)
        work = os.path.join(root, "A\u00f1o", "Topograf\u00eda Gy\u0151r")
        os.makedirs(work)
        wsdl = os.path.join(work, "c\u00e1lculo \u20ac.wsdl")
        with urllib.request.urlopen(self.server.wsdl_url("doc-literal")) as r:
            with open(wsdl, "wb") as f:
                f.write(r.read())
        run = Run("remcalc-TLS", TLS_IN, directory=work,
                  location=['"%s"' % host_path(wsdl)])
        self.assertTrue(run.finished_properly(), run.output[-2000:])
        self.assertEqual(run.temporal()[:2], ["1", "6"])
        self.assertEqual(self.server.last_call()["args"]["inVector1"], [2])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
