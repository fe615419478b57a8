"""Cost of one remote calculation client run, against python3-zeep.

    /usr/bin/python3 bench/clients/bench.py BUILD_DIR

For `remcalc-TLS` (n/2 elements in each of its two input vectors, n/2 in
each of its two result grids) and for `remcalc` calling ISO_KRIGEADO, the
widest operation (n/8 elements in each of its eight input vectors and eight
result grids), with n = 10, 10^5 and 10^6, it times the client from its start
to the appearance of end.txt, what the host waits for (read TEMPORAL, load
the description, build and send the request, parse the reply, write
TEMPORAL) against a loopback server that answers at once with a
reply prepared before timing. The client runs with DISPLAY unset, so no
window is shown.

Beside it, python3-zeep makes the same call against the same server through
the document/literal description (zeep cannot send SOAP-encoded arrays):
the zeep client is created, and the description loaded, before timing; the
time counted is building the request, the exchange and parsing the reply
into Python values. Our client is timed on both the rpc/encoded and the
document/literal descriptions.

Figures are medians of several runs (BENCH_RUNS scales the counts).
"""

import json
import math
import os
import re
import resource
import shutil
import statistics
import subprocess
import threading
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from calcserver import CalcServer  # noqa: E402

ENV = "http://schemas.xmlsoap.org/soap/envelope/"
ENC = "http://schemas.xmlsoap.org/soap/encoding/"
TNS = "urn:OrovelaCalculo"
SIZES = (10, 100_000, 1_000_000)
SCALE = float(os.environ.get("BENCH_RUNS", "1"))
# A Windows build is timed under Wine: BENCH_RUNNER names the runner
# (tests/support/wine-run), and the programs carry .exe.
RUNNER = os.environ.get("BENCH_RUNNER", "").split()

# operation -> (client path under BUILD_DIR, number of input vectors and of
# result grids, kind of the grid counts)
CASES = {
    "tls": ("clients/tls/remcalc-TLS", 2, "double"),
    "ISO_KRIGEADO": ("clients/iso/remcalc", 8, "int"),
}


def runs_for(n, zeep=False):
    base = {10: 10, 100_000: 5, 1_000_000: 3}[n]
    if zeep:
        base = {10: 10, 100_000: 3, 1_000_000: 1}[n]
    return max(1, int(round(base * SCALE)))


def in_values(k, m):
    return [math.sin(k * 1000.0 + i) * 1000.0 for i in range(m)]


def out_values(g, m):
    return [math.cos(g * 1000.0 + i) * 1000.0 for i in range(m)]


def num(v):
    return repr(float(v))


def temporal_for(op, nvec, m):
    lines = ["Proyecto de prueba", "banco de pruebas"]
    blocks = lambda ks: [x for k in ks for x in [str(m)] + [num(v) for v in in_values(k, m)]]
    if op == "tls":
        lines += blocks([1, 2])
    else:
        lines += ["KRIGEADO"] + blocks([1, 2, 3, 4]) + ["2.5"] + blocks([5, 6, 7, 8])
        lines += ["0", "12.5", "30", "0.8", "2", "1", "16"]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def replies_for(op, nvec, m, count_kind):
    """(rpc/encoded reply, document/literal reply) as the calculation
    server would send them."""
    cnt = (lambda v: str(int(v))) if count_kind == "int" else (lambda v: num(v))
    ctype = "xsd:int" if count_kind == "int" else "xsd:double"
    enc = ['<?xml version="1.0" encoding="UTF-8"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s"'
           ' xmlns:ns1="%s" xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
           ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:SOAP-ENC="%s"'
           ' SOAP-ENV:encodingStyle="%s"><SOAP-ENV:Body><ns1:%sResponse>'
           '<Result xsi:type="xsd:string">ok</Result>' % (ENV, TNS, ENC, ENC, op)]
    lit = ['<?xml version="1.0" encoding="UTF-8"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s"'
           ' xmlns:ns1="%s"><SOAP-ENV:Body><ns1:%sResponse><ns1:Result>ok</ns1:Result>'
           % (ENV, TNS, op)]
    for g in range(1, nvec + 1):
        vals = [num(v) for v in out_values(g, m)]
        enc.append('<outRows%d xsi:type="%s">%s</outRows%d>' % (g, ctype, cnt(m), g))
        enc.append('<outCols%d xsi:type="%s">%s</outCols%d>' % (g, ctype, cnt(1), g))
        enc.append('<outGrid%d SOAP-ENC:arrayType="xsd:double[%d]" xsi:type="ns1:ArrayOfDouble">'
                   % (g, m))
        enc.append("".join('<item xsi:type="xsd:double">%s</item>' % v for v in vals))
        enc.append("</outGrid%d>" % g)
        lit.append("<ns1:outRows%d>%s</ns1:outRows%d>" % (g, cnt(m), g))
        lit.append("<ns1:outCols%d>%s</ns1:outCols%d>" % (g, cnt(1), g))
        lit.append("<ns1:outGrid%d>" % g)
        lit.append("".join("<ns1:item>%s</ns1:item>" % v for v in vals))
        lit.append("</ns1:outGrid%d>" % g)
    tail = "</ns1:%sResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>\n" % op
    return ("".join(enc) + tail).encode(), ("".join(lit) + tail).encode()


def fetch_descriptions(folder):
    with CalcServer() as server:
        for style in ("rpc-encoded", "doc-literal"):
            with urllib.request.urlopen(server.wsdl_url(style, "normal")) as r:
                text = r.read().decode("utf-8")
            text = re.sub(r'(<soap:address location=")[^"]*(")', r"\1@ADDRESS@\2", text)
            with open(os.path.join(folder, style + ".wsdl"), "w") as f:
                f.write(text)
        return server.operations()


def time_client(binary, workspace, temporal, wsdl_url, runs, expected_lines):
    """Median time from the client's start to the appearance of end.txt,
    which is what the host waits for (a process's teardown after it, such
    as closing a window, is not counted), and median CPU time of the whole
    process."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    end = os.path.join(workspace, "end.txt")
    walls, cpus = [], []
    for _ in range(runs):
        with open(os.path.join(workspace, "TEMPORAL"), "wb") as f:
            f.write(temporal)
        if os.path.exists(end):
            os.remove(end)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        # end.txt is looked for every millisecond; the watchdog kills a
        # client that hangs.
        t0 = time.perf_counter()
        child = subprocess.Popen([*RUNNER, binary, wsdl_url], cwd=workspace, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        watchdog = threading.Timer(600, child.kill)
        watchdog.start()
        while not os.path.exists(end) and child.poll() is None:
            time.sleep(0.001)
        walls.append(time.perf_counter() - t0)
        child.wait()
        watchdog.cancel()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        with open(os.path.join(workspace, "TEMPORAL"), "rb") as f:
            out = f.read()
        first = out.split(b"\r\n", 1)[0]
        if first.startswith(b"error") or out.count(b"\r\n") != expected_lines:
            raise RuntimeError("%s did not succeed: %d lines, first %r"
                               % (binary, out.count(b"\r\n"), first[:300]))
    return statistics.median(walls), statistics.median(cpus)


def zeep_kwargs(args, op, m_in):
    kw = {}
    k = 0
    for a in args:
        role, kind, direction = a["role"], a["kind"], a["direction"]
        if direction == "out":
            kw[role] = {"item": []} if kind == "vector" else 0
        elif kind == "text":
            kw[role] = {"header1": "Proyecto de prueba", "header2": "banco de pruebas"}[role]
        elif kind == "vector":
            k += 1
            kw[role] = {"item": in_values(k, m_in)}
        else:
            kw[role] = 1.5
    return kw


def time_zeep(wsdl_url, op, args, m_in, m_out, runs, nvec):
    import zeep
    client = zeep.Client(wsdl_url, settings=zeep.Settings(xml_huge_tree=True))
    kw = zeep_kwargs(args, op, m_in)
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        r = getattr(client.service, op)(**kw)
        times.append(time.perf_counter() - t0)
        got = sum(len(r["outGrid%d" % g]["item"] or []) for g in range(1, nvec + 1))
        if got != nvec * m_out:
            raise RuntimeError("zeep read %d elements, expected %d" % (got, nvec * m_out))
    return statistics.median(times)


def rows():
    """(operation, elements in, elements out): the three sizes for both
    operations, then tls with only its inputs or only its outputs large, to
    tell the request side's cost from the reply side's."""
    out = [(op, n, n) for op in CASES for n in SIZES]
    big = SIZES[-1]
    return out + [("tls", big, SIZES[0]), ("tls", SIZES[0], big)]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    tmp = tempfile.mkdtemp(prefix="bench-clients-")
    server = None
    try:
        replies = os.path.join(tmp, "replies")
        os.mkdir(replies)
        table = fetch_descriptions(replies)
        prepared = {}
        for op, n_in, n_out in rows():
            _, nvec, count_kind = CASES[op]
            case = "%s-%d-%d" % (op, n_in, n_out)
            enc, lit = replies_for(op, nvec, n_out // nvec, count_kind)
            for style, body in (("rpc-encoded", enc), ("doc-literal", lit)):
                with open(os.path.join(replies, "%s.%s.xml" % (case, style)), "wb") as f:
                    f.write(body)
            prepared[case] = (temporal_for(op, nvec, n_in // nvec), len(enc))
        server = subprocess.Popen([sys.executable, os.path.join(HERE, "reply_server.py"), replies],
                                  stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline())
        base = "http://127.0.0.1:%d" % port

        print("client figures: time from start to end.txt (median), CPU time of the process;")
        print("zeep: request build + exchange + reply parse inside one Python process")
        header = ("%-13s %8s %8s %9s | %11s %10s | %11s | %11s | %7s"
                  % ("operation", "in", "out", "reply MB", "ours enc s", "ours cpu s",
                     "ours lit s", "zeep lit s", "zeep/us"))
        print(header)
        print("-" * len(header))
        results = {}
        ratios = {}
        failing = set()
        for op, n_in, n_out in rows():
            rel, nvec, _ = CASES[op]
            binary = os.path.join(build, rel)
            if os.access(binary + ".exe", os.R_OK):
                binary += ".exe"
            case = "%s-%d-%d" % (op, n_in, n_out)
            temporal, reply_size = prepared[case]
            m_in, m_out = n_in // nvec, n_out // nvec
            n = max(n_in, n_out)
            expected = nvec * (m_out + 2)
            ours_enc = ours_cpu = ours_lit = None
            if os.access(binary, os.X_OK) and binary not in failing:
                ws = os.path.join(tmp, "ws-" + case)
                os.makedirs(ws, exist_ok=True)
                with open(os.path.join(ws, "TXT.txt"), "wb") as f:
                    f.write(b"Banco de pruebas\r\nMidiendo...\r\n")
                try:
                    ours_enc, ours_cpu = time_client(
                        binary, ws, temporal, "%s/wsdl/rpc-encoded/%s" % (base, case),
                        runs_for(n), expected)
                    ours_lit, _ = time_client(
                        binary, ws, temporal, "%s/wsdl/doc-literal/%s" % (base, case),
                        runs_for(n), expected)
                except RuntimeError as e:
                    print("  %s" % e)
                    failing.add(binary)
            elif not os.access(binary, os.X_OK) and binary not in failing:
                print("  %s not built; only zeep is measured" % binary)
                failing.add(binary)
            zeep_t = time_zeep("%s/wsdl/doc-literal/%s" % (base, case), op, table[op],
                               m_in, m_out, runs_for(n, zeep=True), nvec)
            results[(op, n_in, n_out)] = ours_enc
            if ours_lit:
                ratios[(op, n_in, n_out)] = zeep_t / ours_lit
            fmt = lambda v: "%11.3f" % v if v is not None else "%11s" % "-"
            ratio = "%7.1f" % (zeep_t / ours_lit) if ours_lit else "%7s" % "-"
            print("%-13s %8d %8d %9.1f | %s %10s | %s | %11.3f | %s"
                  % (op, n_in, n_out, reply_size / 1e6, fmt(ours_enc),
                     "%.3f" % ours_cpu if ours_cpu is not None else "-",
                     fmt(ours_lit), zeep_t, ratio))
        for op in CASES:
            t = [results.get((op, n, n)) for n in SIZES]
            if all(t):
                print("%s: ours (rpc/encoded) x%.1f in time from 10^5 to 10^6 elements"
                      " (x10 is linear); %.0f ns per element beyond the fixed %.3f s"
                      % (op, t[2] / t[1], (t[2] - t[1]) / 900_000 * 1e9, t[0]))
        big = SIZES[-1]
        for op in CASES:
            r = ratios.get((op, big, big))
            if r is not None:
                print("%s: goal of zeep/us >= 20 at 10^6 elements %s (%.1f)"
                      % (op, "met" if r >= 20 else "NOT met", r))
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
