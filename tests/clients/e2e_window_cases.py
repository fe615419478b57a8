"""End-to-end groups of the client programs that concern their windows:
started as a GUI host starts them under Windows (no console), and the
status window on a real display. Run by name through clients_e2e.py.
"""

import os
import re
import shutil
import subprocess
import tempfile

from e2e_support import (OPERATION_OF, RUN_TIMEOUT, RUNNER, TLS_IN, WINDOWS,
                         Run, ServerTestCase, host_path)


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
                run = self.run_case(program, TLS_IN,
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
    run = Run("remcalc-TLS", TLS_IN, txt=txt,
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
