"""Kinfolio's peak memory in a first sync and a sync with nothing changed of a large address
book on Radicale, where Radicale takes longer than Kinfolio waits (60 s) before the first
byte of its first sync-collection answer (100,000 cards on the 2-core build machine: about
2 minutes). A proxy in front of Radicale forwards every request; a REPORT whose answer took
over 30 s is kept by its request, so that the next first sync gets Radicale's own answer at
once. Memory only: the first sync's time is not Radicale's.

    python3 bench/sync/memory.py KINFOLIO N
"""
import http.client
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "carddav"))
from radicale import PASSWORD, USER, Radicale, free_port  # noqa: E402

KINFOLIO, N = os.path.realpath(sys.argv[1]), int(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="kinfolio-bench-memory-")
# The cards and the book's storage as bench.py writes them.
with open(os.path.join(HERE, "bench.py")) as f:
    SOURCE = f.read()
exec(SOURCE[SOURCE.index("def card(i):"):SOURCE.index("def run(argv")], globals())

server = None
kept, logged = {}, []


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def forward(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        key = (self.command, self.path, body)
        start = time.perf_counter()
        if key in kept:
            status, headers, data = kept[key]
        else:
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=3600)
            connection.request(self.command, self.path, body=body, headers={
                k: v for k, v in self.headers.items()
                if k.lower() not in ("host", "connection", "content-length")})
            answer = connection.getresponse()
            data, status = answer.read(), answer.status
            headers = [(k, v) for k, v in answer.getheaders()
                       if k.lower() not in ("transfer-encoding", "connection", "content-length")]
            if self.command == "REPORT" and time.perf_counter() - start > 30:
                kept[key] = (status, headers, data)
        logged.append((self.command, status, len(data), time.perf_counter() - start,
                       key in kept))
        try:
            self.send_response(status)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except OSError:  # Kinfolio gave up meanwhile
            pass

    do_PROPFIND = do_REPORT = do_GET = do_OPTIONS = forward


def sync(ipod, port, path):
    """(exit code, seconds, peak MB, the error's end)."""
    peak = os.path.join(WORK, "peak")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak, KINFOLIO, "--ipod", ipod,
                           "--sync", f"http://127.0.0.1:{port}{path}", "--user", USER,
                           "--password-stdin"], input=PASSWORD + "\n", text=True,
                          capture_output=True)
    seconds = time.perf_counter() - start
    with open(peak) as f:
        kb = int(f.read().split()[-1])
    return done.returncode, seconds, kb / 1024, done.stderr.strip()[-200:]


def new_ipod(name):
    ipod = os.path.join(WORK, name)
    os.makedirs(os.path.join(ipod, "iPod_Control"))
    os.makedirs(os.path.join(ipod, "Contacts"))
    return ipod


try:
    server = Radicale()
    path = f"/{USER}/book{N}/"
    fill(server, path, N)
    port = free_port()
    proxy = http.server.ThreadingHTTPServer(("127.0.0.1", port), Proxy)
    threading.Thread(target=proxy.serve_forever, daemon=True).start()
    code, seconds, _, error = sync(new_ipod("try"), port, path)
    print(f"{N} cards: a first sync straight from Radicale "
          + ("worked" if code == 0 else f"failed after {seconds:.0f} s: {error}"), flush=True)
    while code != 0 and not kept:
        time.sleep(1)
    took = max(s for m, _, _, s, _ in logged if m == "REPORT")
    print(f"  Radicale's first sync-collection answer took {took:.0f} s", flush=True)
    ipod = new_ipod("ipod")
    since = len(logged)
    code, seconds, mb, error = sync(ipod, port, path)
    cards = len(os.listdir(os.path.join(ipod, "Contacts")))
    sent = [m for m, _, _, _, _ in logged[since:]]
    print(f"  first sync (Radicale's answer kept)  {seconds:7.1f} s  peak {mb:6.1f} MB"
          f"  {cards} cards, {len(sent)} requests ("
          + ", ".join(f"{sent.count(m)} {m}" for m in sorted(set(sent))) + ")"
          + (f"  FAILED: {error}" if code else ""), flush=True)
    since = len(logged)
    code, seconds, mb, error = sync(ipod, port, path)
    print(f"  nothing changed                      {seconds:7.1f} s  peak {mb:6.1f} MB"
          f"  {len(logged) - since} request(s)" + (f"  FAILED: {error}" if code else ""))
finally:
    if server:
        server.close()
    shutil.rmtree(WORK, ignore_errors=True)
