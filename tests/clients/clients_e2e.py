"""End-to-end runs of the six client programs against the calculation
server on loopback.

Each case is one row: the program, TEMPORAL (and TXT.txt) as the host
writes them, how the server behaves, and what TEMPORAL, end.txt and the
server's record of the call must show afterwards. Every run happens in a
fresh temporary working directory, without a display unless the case's
class provides one. The harness (the build's registry of clients, server,
working directories, running a client natively or under Wine) is
e2e_support.py; what a result must look like given the server's answer is
e2e_expected.py.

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
from e2e_support import (CLIENTS, OPERATION_OF, RUN_TIMEOUT, RUNNER, WINDOWS, Run,
                         ServerTestCase, closed_port, host_path)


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
    TLS_IN = ["h", "x", "1", "2", "1", "3"]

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


# -- the user's decimal separator ------------------------------------------

class CommaLocale(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if WINDOWS:
            # The user's regional settings in a prefix of their own.
            cls.locales = None
            cls.env = {"WINEPREFIX": os.environ["REMCALC_COMMA_WINEPREFIX"]}
            return
        cls.locales = tempfile.mkdtemp(prefix="remcalc-locales-")
        made = subprocess.run(["localedef", "-i", "es_ES", "-f", "UTF-8",
                               os.path.join(cls.locales, "es_ES.UTF-8")],
                              stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        if made.returncode != 0:
            shutil.rmtree(cls.locales, ignore_errors=True)
            cls.server.stop()
            raise AssertionError("localedef cannot generate es_ES.UTF-8: %s"
                                 % made.stdout.decode(errors="replace"))
        cls.env = {"LOCPATH": cls.locales, "LC_ALL": "es_ES.UTF-8"}

    @classmethod
    def tearDownClass(cls):
        if cls.locales:
            shutil.rmtree(cls.locales, ignore_errors=True)
        super().tearDownClass()

    def test_reads_and_writes_with_a_comma(self):
        run = self.run_case("remcalc-VOLUMENES",
                            ["h", P(outValue1=0.25, outRows1=1.5, outCols1=1,
                                    outGrid1=[-1.5, 2]), "1,5"], env=self.env)
        self.assertEqual(self.server.last_call()["args"]["inValue1"], 1.5)
        self.assertEqual(run.temporal()[:4], ["0,25", "1,5", "1", "-1,5 "])


# -- the system's code page ---------------------------------------------------

def generated_locales(names):
    """A directory of the locales `names` ("pl_PL.CP1250"), made with
    localedef, for LOCPATH."""
    where = tempfile.mkdtemp(prefix="remcalc-locales-")
    for name in names:
        language, charset = name.split(".")
        subprocess.run(["localedef", "-i", language, "-f", charset,
                        os.path.join(where, name)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return where


class CodePages(ServerTestCase):
    """TXT.txt and TEMPORAL in the system's 8-bit code page: the locale's
    character set on POSIX (Windows-1252 for a UTF-8 one), the ANSI code
    page under Wine, which follows the locale Wine starts in."""

    # (code page, POSIX locale, Wine locale, header1 as the host writes it
    # and as the server must receive it, the server's error reply and
    # TEMPORAL's bytes after the run)
    ROWS = [
        ("1252", "es_ES.UTF-8", "es_ES.UTF-8",
         b"A\xf1o \x80", "A\u00f1o \u20ac",
         "error: A\u00f1o \u20ac \u0142\u00f3d\u017a",
         b"error: A\xf1o \x80 ?\xf3d?\r\n"),
        ("1250", "pl_PL.CP1250", "pl_PL.UTF-8",
         b"\xb3\xf3d\x9f", "\u0142\u00f3d\u017a",
         "error: \u0142\u00f3d\u017a A\u00f1o",
         b"error: \xb3\xf3d\x9f A?o\r\n"),
    ]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.locales = None
        if not WINDOWS:
            cls.locales = generated_locales([row[1] for row in cls.ROWS])

    @classmethod
    def tearDownClass(cls):
        if cls.locales:
            shutil.rmtree(cls.locales, ignore_errors=True)
        super().tearDownClass()

    def test_texts_cross_in_the_system_code_page(self):
        for page, posix, wine, header1, sent, reply, back in self.ROWS:
            with self.subTest(page):
                if WINDOWS:
                    # A prefix of its own: Wine rewrites the user's regional
                    # settings to those of the locale it starts in.
                    env = {"LC_ALL": wine, "WINEPREFIX":
                           os.environ["REMCALC_CODEPAGE_WINEPREFIX"]}
                else:
                    env = {"LOCPATH": self.locales, "LC_ALL": posix}
                temporal = (header1 + b"\r\n" +
                            plan(reply=reply).encode("ascii") + b"\r\n"
                            b"1\r\n2\r\n1\r\n3\r\n")
                run = self.run_case("remcalc-TLS", temporal, env=env,
                                    txt=header1 + b"\r\n")
                self.assertEqual(self.server.last_call()["args"]["header1"],
                                 sent)
                with open(run.path("TEMPORAL"), "rb") as f:
                    self.assertEqual(f.read(), back)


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


# -- the opt-in trace ---------------------------------------------------------

class Trace(ServerTestCase):
    TEMPORAL = ["h", plan(outRows1=1, outCols1=1, outGrid1=[2.5]), "1", "7",
                "0"]

    def test_trace_records_the_exchange_without_credentials(self):
        traces = tempfile.mkdtemp(prefix="remcalc-traces-")
        self.addCleanup(shutil.rmtree, traces, True)
        url = self.server.wsdl_url("rpc-encoded", "normal").replace(
            "http://", "http://usuario:clave-secreta@")
        for _ in range(2):
            run = self.run_case("remcalc-TLS", self.TEMPORAL, location=[url],
                                env={"REMCALC_TRACE": traces})
            self.assertEqual(run.temporal()[:3], ["1", "1", " 2.5 "])
        files = sorted(os.listdir(traces))
        self.assertEqual(len(files), 2, "one file per run")
        with open(os.path.join(traces, files[0]), "rb") as f:
            trace = f.read().decode("utf-8")
        self.assertNotIn("clave-secreta", trace)
        self.assertIn("service description: http://<removed>@127.0.0.1", trace)
        self.assertIn("--- GET http://<removed>@127.0.0.1", trace)
        self.assertIn("--- POST http://127.0.0.1", trace)
        self.assertIn('SOAPAction: "urn:OrovelaCalculo#tls"', trace)
        self.assertIn("<inVector1 ", trace)             # the request body
        self.assertIn("HTTP/1.1 200 OK", trace)         # the reply's headers
        self.assertIn("Content-Type: text/xml", trace)
        self.assertIn("<Result xsi:type=\"xsd:string\">ok</Result>", trace)
        for step in ("TEMPORAL read", "service description loaded",
                     "call of tls", "results written to TEMPORAL"):
            self.assertRegex(trace, r"\[ *[0-9.]+ s\] %s \([0-9.]+ s\)" % step)

    def test_failed_call_is_traced_with_its_report(self):
        traces = tempfile.mkdtemp(prefix="remcalc-traces-")
        self.addCleanup(shutil.rmtree, traces, True)
        run = self.run_case("remcalc-TLS", self.TEMPORAL, mode="http500",
                            env={"REMCALC_TRACE": traces})
        report = run.temporal()[0]
        self.assertTrue(report.startswith(FAULT_HEAD), report)
        [name] = os.listdir(traces)
        with open(os.path.join(traces, name), "rb") as f:
            trace = f.read().decode("utf-8")
        self.assertIn("HTTP/1.1 500 Internal Server Error", trace)
        self.assertIn("TEMPORAL holds the fault report: " + report, trace)

    def test_trace_in_a_folder_with_a_non_ascii_name(self):
        # A name the ANSI code page holds (ñ) and one it does not (ő).
        for name in ("trazas \u00f1", "trazas \u0151"):
            with self.subTest(name):
                parent = tempfile.mkdtemp(prefix="remcalc-traces-")
                self.addCleanup(shutil.rmtree, parent, True)
                traces = os.path.join(parent, name)
                os.mkdir(traces)
                run = self.run_case("remcalc-TLS", self.TEMPORAL,
                                    env={"REMCALC_TRACE": host_path(traces)})
                self.assertEqual(run.temporal()[:3], ["1", "1", " 2.5 "])
                [trace] = os.listdir(traces)
                with open(os.path.join(traces, trace), "rb") as f:
                    self.assertIn(b"results written to TEMPORAL", f.read())

    def test_a_trace_that_cannot_be_written_changes_nothing(self):
        plain = self.run_case("remcalc-TLS", self.TEMPORAL)
        expected = plain.temporal()
        blocker = tempfile.NamedTemporaryFile(prefix="remcalc-not-a-dir-")
        self.addCleanup(blocker.close)
        for where in ("/nonexistent/remcalc-traces", blocker.name,
                      os.path.join(blocker.name, "below-a-file")):
            with self.subTest(where):
                run = self.run_case("remcalc-TLS", self.TEMPORAL,
                                    env={"REMCALC_TRACE": where})
                self.assertEqual(run.temporal(), expected)
                self.assertEqual(sorted(os.listdir(run.dir)),
                                 ["TEMPORAL", "end.txt"])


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
        run = Run("remcalc-TLS", Outcomes.TLS_IN, directory=work,
                  location=['"%s"' % host_path(wsdl)])
        self.assertTrue(run.finished_properly(), run.output[-2000:])
        self.assertEqual(run.temporal()[:2], ["1", "6"])
        self.assertEqual(self.server.last_call()["args"]["inVector1"], [2])


# -- started from a GUI host under Windows --------------------------------------

class NoConsole(ServerTestCase):
    """Each client started as a GUI host starts it (CreateProcessW, flags
    0, from a process without a console) gets no console: the status
    window is its only window. Windows builds only."""

    def test_no_client_gets_a_console(self):
        self.assertTrue(WINDOWS, "runs under Wine only")
        # The check itself: a console program started that way gets one.
        report = os.path.join(tempfile.mkdtemp(prefix="remcalc-console-"),
                              "report")
        self.addCleanup(shutil.rmtree, os.path.dirname(report), True)
        control = dict(os.environ, REMCALC_COMMAND_LINE="cmd.exe /c exit",
                       REMCALC_CONSOLE_REPORT=host_path(report))
        subprocess.run(RUNNER, env=control, timeout=RUN_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            self.assertEqual(f.read(), "console\n", "cmd.exe has a console")
        for program in sorted(set(OPERATION_OF.values())):
            with self.subTest(program):
                run = self.run_case(program, Outcomes.TLS_IN,
                                    env={"REMCALC_CONSOLE_REPORT":
                                         host_path(report)})
                with open(report) as f:
                    self.assertEqual(f.read(), "no console\n")
                self.assertTrue(run.finished_properly())


# -- the status window on a real display ------------------------------------

def rightmost_dark_column(pgm):
    """The largest x of a pixel darker than mid-grey in a binary PGM."""
    header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+\d+\s", pgm)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = pgm[header.end():]
    return max((x for y in range(height) for x in range(width)
                if pixels[y * width + x] < 0x60), default=-1)


def shown_during_a_slow_call(case, txt, name, delay, env):
    """Starts remcalc-TLS with TXT.txt `txt` on a call the server answers
    after `delay` seconds, and waits for its window, whose caption holds
    `name`, to be shown. Returns the run (still going), the window's id and
    its geometry as xdotool tells it."""
    run = Run("remcalc-TLS", ["h", "x", "1", "2", "1", "3"], txt=txt,
              location=[case.server.wsdl_url("rpc-encoded", "slow",
                                             delay=delay)],
              env=env, background=True)
    case.addCleanup(run.cleanup)
    found = subprocess.run(
        ["xdotool", "search", "--sync", "--onlyvisible", "--name", name],
        capture_output=True, text=True, timeout=20)
    window = found.stdout.split()[0]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window],
                              capture_output=True, text=True).stdout
    return run, window, geometry


class Window(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise AssertionError("no display: the window group runs under "
                                 "tests/support/with-xvfb")
        super().setUpClass()

    def test_window_shows_during_the_call(self):
        caption = "C\u00e1lculo de prueba"
        run, window, geometry = shown_during_a_slow_call(
            self, [caption, "Perfil @2 de 5"], "prueba", 6,
            {"DISPLAY": os.environ["DISPLAY"]})
        name = subprocess.run(["xdotool", "getwindowname", window],
                              capture_output=True, text=True).stdout.strip()
        # Painted once before the call: the label's dark text is on screen.
        darkest = subprocess.run(
            ["import", "-window", window, "-colorspace", "Gray", "-format",
             "%[fx:minima]", "info:"], capture_output=True, text=True).stdout
        # Where the text ends: the whole label, "@2 de 5" included, not
        # just "Perfil" as a symbol code would leave it.
        shot = subprocess.run(
            ["import", "-window", window, "-colorspace", "Gray", "-depth", "8",
             "pgm:-"], capture_output=True).stdout
        ink_right = rightmost_dark_column(shot)
        self.assertIsNone(run.proc.poll(), "the call was still running")
        run.wait()
        self.assertEqual(name, caption)
        self.assertIn("Geometry: 304x63", geometry)
        self.assertLess(float(darkest), 0.5)
        self.assertGreater(ink_right, 100)
        self.assertLess(ink_right, 40 + 241)
        self.assertTrue(run.finished_properly())
        self.assertEqual(run.temporal()[:2], ["1", "6"])


class HighDpiWindow(ServerTestCase):
    """At 144 dots per inch (a prefix of its own, its system DPI set as a
    user sets it in the display settings), the client, DPI-aware by its
    manifest, keeps its window's size in inches: 1.5 times 304 x 63 pixels.
    Windows builds only, on a display (with-xvfb)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.env = {"DISPLAY": os.environ.get("DISPLAY", ""),
                   "WINEPREFIX": os.environ.get("REMCALC_DPI_WINEPREFIX", "")}
        if WINDOWS and all(cls.env.values()):
            subprocess.run([RUNNER[0], "reg", "add",
                            "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                            "/t", "REG_DWORD", "/d", "144", "/f"],
                           env=dict(os.environ, **cls.env), check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=RUN_TIMEOUT)

    def test_window_is_sized_for_the_display(self):
        self.assertTrue(WINDOWS and all(self.env.values()),
                        "runs under Wine, on a display, with its own prefix")
        run, _, geometry = shown_during_a_slow_call(
            self, ["Prueba de escala", ""], "Prueba de escala", 4, self.env)
        run.wait()
        self.assertIn("Geometry: 456x95", geometry)
        self.assertTrue(run.finished_properly())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
