"""End-to-end groups of what a client takes from its environment: the
user's decimal separator, the system's code page and the opt-in trace.
Run by name through clients_e2e.py.
"""

import os
import shutil
import subprocess
import tempfile

from e2e_expected import FAULT_HEAD, plan
from e2e_support import WINDOWS, ServerTestCase, host_path


# -- locales made for the groups --------------------------------------------

def generated_locales(names):
    """A directory of the locales `names` ("pl_PL.CP1250"), made with
    localedef, for LOCPATH. A locale that cannot be made fails the group."""
    where = tempfile.mkdtemp(prefix="remcalc-locales-")
    for name in names:
        language, charset = name.split(".")
        made = subprocess.run(["localedef", "-i", language, "-f", charset,
                               os.path.join(where, name)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if made.returncode != 0:
            shutil.rmtree(where, ignore_errors=True)
            raise AssertionError("localedef cannot generate %s: %s"
                                 % (name, made.stdout.decode(errors="replace")))
    return where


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
        try:
            cls.locales = generated_locales(["es_ES.UTF-8"])
        except AssertionError:
            cls.server.stop()
            raise
        cls.env = {"LOCPATH": cls.locales, "LC_ALL": "es_ES.UTF-8"}

    @classmethod
    def tearDownClass(cls):
        if cls.locales:
            shutil.rmtree(cls.locales, ignore_errors=True)
        super().tearDownClass()

    def test_reads_and_writes_with_a_comma(self):
        run = self.run_case("remcalc-VOLUMENES",
                            ["h", plan(outValue1=0.25, outRows1=1.5,
                                       outCols1=1, outGrid1=[-1.5, 2]), "1,5"],
                            env=self.env)
        self.assertEqual(self.server.last_call()["args"]["inValue1"], 1.5)
        self.assertEqual(run.temporal()[:4], ["0,25", "1,5", "1", "-1,5 "])


# -- the system's code page ---------------------------------------------------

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
            try:
                cls.locales = generated_locales([row[1] for row in cls.ROWS])
            except AssertionError:
                cls.server.stop()
                raise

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
