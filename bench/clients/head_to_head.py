"""remcalc-TLS of a native build against the same client of a Windows build
under Wine, taking turns, so that a shared machine's drift is not charged
to one of them.

    WINEPREFIX=/tmp/bench-wine /usr/bin/python3 bench/clients/head_to_head.py \\
        build build-windows [ROUNDS]

For tls with 10^6 elements in and 10^6 out (52.6 MB of reply), through the
rpc/encoded and the document/literal descriptions, it times each client
from its start to the appearance of end.txt (bench.time_client) once per
round, over ROUNDS rounds (default 5), and prints the median and the best.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import bench

N = 1_000_000


def main():
    native = os.path.abspath(sys.argv[1])
    windows = os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    clients = [
        ("native", os.path.join(native, "clients/tls/remcalc-TLS"), []),
        ("Wine", os.path.join(windows, "clients/tls/remcalc-TLS.exe"),
         [os.path.join(bench.ROOT, "tests/support/wine-run")]),
    ]
    tmp = tempfile.mkdtemp(prefix="bench-h2h-")
    server = None
    try:
        replies = os.path.join(tmp, "replies")
        os.mkdir(replies)
        bench.fetch_descriptions(replies)
        case = "tls-%d-%d" % (N, N)
        for style, body in zip(("rpc-encoded", "doc-literal"),
                               bench.replies_for("tls", 2, N // 2, "double")):
            with open(os.path.join(replies, "%s.%s.xml" % (case, style)),
                      "wb") as f:
                f.write(body)
        temporal = bench.temporal_for("tls", 2, N // 2)
        server = subprocess.Popen(
            [sys.executable, os.path.join(bench.HERE, "reply_server.py"),
             replies], stdout=subprocess.PIPE, text=True)
        base = "http://127.0.0.1:%d" % int(server.stdout.readline())
        times = {}
        for _ in range(rounds):
            for name, binary, runner in clients:
                bench.RUNNER = runner
                ws = os.path.join(tmp, "ws-" + name)
                os.makedirs(ws, exist_ok=True)
                for style in ("rpc-encoded", "doc-literal"):
                    wall, _ = bench.time_client(
                        binary, ws, temporal,
                        "%s/wsdl/%s/%s" % (base, style, case), 1, N + 4)
                    times.setdefault((style, name), []).append(wall)
        print("tls 10^6 in / 10^6 out, s from start to end.txt, "
              "median (best) of %d rounds" % rounds)
        for (style, name), t in sorted(times.items()):
            print("%-12s %-7s %.3f (%.3f)"
                  % (style, name, statistics.median(t), min(t)))
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
