"""Drives the sync benchmark; see run."""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "carddav"))
from radicale import PASSWORD, USER, Radicale  # noqa: E402

KINFOLIO, SIZES = sys.argv[1], [int(n) for n in sys.argv[2:]]
WORK = tempfile.mkdtemp(prefix="kinfolio-bench-sync-")
ROUNDS = int(os.environ.get("BENCH_ROUNDS", "3"))
DAV = "{DAV:}"
CARDDAV = "{urn:ietf:params:xml:ns:carddav}"


def card(i):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\n"
            f"UID:person-{i}\r\nN:Nachname{i};Vorname{i};;;\r\nFN:Vorname{i} Nachname{i}\r\n"
            f"TEL;TYPE=CELL:+49 30 {i:07d}\r\nEMAIL:p{i}@example.org\r\n"
            f"NOTE:Grüße aus Köln {i}\r\nEND:VCARD\r\n")


def run(argv, stdin_text=None):
    """Runs argv; returns (seconds, peak resident kB of the child, stdout)."""
    out = tempfile.TemporaryFile()
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.PIPE)
    if stdin_text is not None:
        proc.stdin.write(stdin_text.encode())
    proc.stdin.close()
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    errors = proc.stderr.read().decode(errors="replace")
    out.seek(0)
    if code != 0:
        raise SystemExit(f"{argv} ended with {code}: {errors}")
    return seconds, usage.ru_maxrss, out.read().decode(errors="replace")


SERVED = re.compile(r" response status for .* in ([0-9.]+) seconds")


def server_seconds(server, since):
    """Seconds Radicale spent answering the requests logged after the log's first since
    characters, by its own account."""
    return sum(float(m.group(1)) for m in SERVED.finditer(server.log()[since:]))


def timed(server, work):
    """Runs work(); returns (its result, Radicale's seconds meanwhile)."""
    since = len(server.log())
    result = work()
    return result, server_seconds(server, since)


def baseline(server, path, n, folder):
    """curl: one addressbook-multiget of every card; then each card written as a plain file."""
    body = ('<?xml version="1.0" encoding="utf-8"?><C:addressbook-multiget xmlns:D="DAV:" '
            'xmlns:C="urn:ietf:params:xml:ns:carddav"><D:prop><D:getetag/><C:address-data/>'
            '</D:prop>' + "".join(f"<D:href>{path}person-{i}.vcf</D:href>" for i in range(n))
            + "</C:addressbook-multiget>")
    request = os.path.join(WORK, "multiget.xml")
    with open(request, "w") as f:
        f.write(body)
    answer = os.path.join(WORK, "multiget.out")
    start = time.perf_counter()
    subprocess.run(["curl", "-sf", "-u", f"{USER}:{PASSWORD}", "-X", "REPORT", "-H", "Depth: 1",
                    "-H", "Content-Type: application/xml", "--data-binary", "@" + request,
                    "-o", answer, server.url + path], check=True)
    root = ET.parse(answer).getroot()
    written = 0
    for response in root.iter(DAV + "response"):
        data = response.find(f".//{CARDDAV}address-data")
        if data is None:
            continue
        with open(os.path.join(folder, f"{written}.vcf"), "w", encoding="utf-8", newline="") as f:
            f.write(data.text)
        written += 1
    os.sync()
    seconds = time.perf_counter() - start
    if written != n:
        raise SystemExit(f"the baseline wrote {written} of {n} cards")
    return seconds


def snapshot(folder):
    return {e.name: (e.inode(), e.stat().st_mtime_ns, e.stat().st_size) for e in os.scandir(folder)}


def new_ipod(name):
    ipod = os.path.join(WORK, name)
    os.makedirs(os.path.join(ipod, "iPod_Control"))
    os.makedirs(os.path.join(ipod, "Contacts"))
    return ipod


def measure(n):
    server = Radicale()
    try:
        path = f"/{USER}/book{n}/"
        start = time.perf_counter()
        server.put_book(path, [card(i) for i in range(n)])
        put = time.perf_counter() - start
        # Radicale builds its cache of the cards at the first reading: not measured.
        baseline(server, path, n, tempfile.mkdtemp(dir=WORK))
        bases, firsts, agains = [], [], []
        for round in range(ROUNDS):
            plain = tempfile.mkdtemp(dir=WORK)
            bases.append(timed(server, lambda: baseline(server, path, n, plain)))
            ipod = new_ipod(f"ipod{n}-{round}")
            contacts = os.path.join(ipod, "Contacts")
            sync = [KINFOLIO, "--ipod", ipod, "--sync", server.url + path, "--user", USER,
                    "--password-stdin"]
            firsts.append(timed(server, lambda: run(sync, PASSWORD + "\n")[:2]))
            cards = len(os.listdir(contacts))
            before = snapshot(contacts)
            logged = server.requests_received()
            agains.append(timed(server, lambda: run(sync, PASSWORD + "\n")[:2]))
            requests = server.requests_received() - logged
            unchanged = snapshot(contacts) == before
        base = statistics.median(b for b, _ in bases)
        base_server = statistics.median(s for _, s in bases)
        first = statistics.median(s for (s, _), _ in firsts)
        first_server = statistics.median(s for _, s in firsts)
        again = statistics.median(s for (s, _), _ in agains)
        again_server = statistics.median(s for _, s in agains)
        first_kb = max(kb for (_, kb), _ in firsts)
        again_kb = max(kb for (_, kb), _ in agains)
        print(f"{n:>6} cards (put into Radicale in {put:.1f} s; medians of {ROUNDS} rounds)")
        print(f"  first sync      {first:7.3f} s  peak {first_kb / 1024:6.1f} MB  {cards} cards"
              f"   baseline (curl multiget + plain files) {base:.3f} s   ratio {first / base:.2f}"
              f" (goal <= 1.5)")
        print(f"    of which Radicale answering: sync {first_server:.3f} s, baseline"
              f" {base_server:.3f} s; the rest: sync {first - first_server:.3f} s, baseline"
              f" {base - base_server:.3f} s, ratio {(first - first_server) / (base - base_server):.2f}")
        print(f"  nothing changed {again:7.3f} s  peak {again_kb / 1024:6.1f} MB  {requests} request"
              + ("s" if requests != 1 else "")
              + f", cards {'untouched' if unchanged else 'WRITTEN'}"
              + ("   (goal <= 0.3 s)" if n == 1000 else "")
              + f"; Radicale answering {again_server:.3f} s")
    finally:
        server.close()


try:
    for size in SIZES:
        measure(size)
finally:
    shutil.rmtree(WORK, ignore_errors=True)
