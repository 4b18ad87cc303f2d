"""Drives the sync benchmark; see run."""
import json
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
PEER = os.environ.get("BENCH_VDIRSYNCER", "1") != "0"
DAV = "{DAV:}"
CARDDAV = "{urn:ietf:params:xml:ns:carddav}"


def card(i):
    """Person i's card, its properties in the order Radicale stores them (as a PUT leaves
    the card in its storage, byte for byte)."""
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\n"
            f"UID:person-{i}\r\nEMAIL:p{i}@example.org\r\nFN:Vorname{i} Nachname{i}\r\n"
            f"N:Nachname{i};Vorname{i};;;\r\nNOTE:Grüße aus Köln {i}\r\n"
            f"TEL;TYPE=CELL:+49 30 {i:07d}\r\nEND:VCARD\r\n")


def fill(server, path, n):
    """The address book at path with n cards, written straight into the stopped server's
    storage (a folder per collection holding .Radicale.props and one file per card: what a
    PUT of the whole book leaves there, without Radicale parsing 100,000 cards in one
    request); Radicale builds its cache of them at the first reading."""
    server.stop()
    book = os.path.join(server.folder, "storage", "collection-root", path.strip("/"))
    os.makedirs(book)
    with open(os.path.join(book, ".Radicale.props"), "w") as f:
        json.dump({"tag": "VADDRESSBOOK"}, f)
    for i in range(n):
        with open(os.path.join(book, f"person-{i}.vcf"), "w", encoding="utf-8",
                  newline="") as f:
            f.write(card(i))
    if not server.start():
        raise SystemExit("Radicale did not start again: " + server.log())


def run(argv, stdin_text=None):
    """Runs argv; returns (seconds, peak resident kB of the child, stdout). The peak comes
    from GNU time, which starts the child: a child forked by this script itself would count
    this script's own memory too (the kernel keeps the peak of the memory a process had
    before its exec)."""
    out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()  # files: never full
    peak = os.path.join(WORK, "peak")
    start = time.perf_counter()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak] + argv,
                            stdin=subprocess.PIPE, stdout=out, stderr=err)
    if stdin_text is not None:
        proc.stdin.write(stdin_text.encode())
    proc.stdin.close()
    _, status, _ = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    err.seek(0)
    errors = err.read().decode(errors="replace")
    out.seek(0)
    if code != 0:
        raise SystemExit(f"{argv} ended with {code}: {errors}")
    with open(peak) as f:
        kb = int(f.read().split()[-1])
    return seconds, kb, out.read().decode(errors="replace")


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


VDIRSYNCER_CONFIG = """[general]
status_path = "{status}"

[pair book]
a = "folder"
b = "server"
collections = null
conflict_resolution = "b wins"
partial_sync = "ignore"

[storage folder]
type = "filesystem"
path = "{folder}"
fileext = ".vcf"

[storage server]
type = "carddav"
url = "{url}"
username = "{user}"
password = "{password}"
read_only = true
"""


def vdirsyncer(server, path, name):
    """vdirsyncer's pair, one way from the server into a plain folder of .vcf files, set up
    and discovered (not measured); the argv of its sync and the folder."""
    home = os.path.join(WORK, name)
    folder = os.path.join(home, "cards")
    os.makedirs(folder)
    config = os.path.join(home, "config")
    with open(config, "w") as f:
        f.write(VDIRSYNCER_CONFIG.format(status=os.path.join(home, "status"), folder=folder,
                                         url=server.url + path, user=USER, password=PASSWORD))
    run(["/usr/bin/vdirsyncer", "-c", config, "discover", "book"], "")
    return ["/usr/bin/vdirsyncer", "-c", config, "sync", "book"], folder


def snapshot(folder):
    return {e.name: (e.inode(), e.stat().st_mtime_ns, e.stat().st_size) for e in os.scandir(folder)}


def new_ipod(name):
    ipod = os.path.join(WORK, name)
    os.makedirs(os.path.join(ipod, "iPod_Control"))
    os.makedirs(os.path.join(ipod, "Contacts"))
    return ipod


def median_of(runs):
    """runs: ((seconds, peak kB), Radicale's seconds) each; (median seconds, median of
    Radicale's seconds, the highest peak in MB)."""
    return (statistics.median(s for (s, _), _ in runs), statistics.median(r for _, r in runs),
            max(kb for (_, kb), _ in runs) / 1024)


def requests_s(k):
    return f"{k} request" + ("s" if k != 1 else "")


SUMMARY = []


def measure(n):
    server = Radicale()
    try:
        path = f"/{USER}/book{n}/"
        start = time.perf_counter()
        fill(server, path, n)
        put = time.perf_counter() - start
        # Radicale builds its cache of the cards at the first reading: not measured.
        start = time.perf_counter()
        baseline(server, path, n, tempfile.mkdtemp(dir=WORK))
        cache = time.perf_counter() - start
        bases, firsts, agains, peer_firsts, peer_agains = [], [], [], [], []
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
            if PEER:
                peer, folder = vdirsyncer(server, path, f"vdirsyncer{n}-{round}")
                peer_firsts.append(timed(server, lambda: run(peer)[:2]))
                peer_cards = len(os.listdir(folder))
                before = snapshot(folder)
                logged = server.requests_received()
                peer_agains.append(timed(server, lambda: run(peer)[:2]))
                peer_requests = server.requests_received() - logged
                peer_unchanged = snapshot(folder) == before
        base = statistics.median(b for b, _ in bases)
        base_server = statistics.median(s for _, s in bases)
        first, first_server, first_mb = median_of(firsts)
        again, again_server, again_mb = median_of(agains)
        print(f"{n:>6} cards (written into Radicale's storage in {put:.1f} s, its cache built at"
              f" the first reading in {cache:.1f} s; medians of {ROUNDS} rounds)")
        print(f"  first sync      {first:7.3f} s  peak {first_mb:6.1f} MB  {cards} cards"
              f"   baseline (curl multiget + plain files) {base:.3f} s   ratio {first / base:.2f}"
              f" (goal <= 1.5)")
        print(f"    of which Radicale answering: sync {first_server:.3f} s, baseline"
              f" {base_server:.3f} s; the rest: sync {first - first_server:.3f} s, baseline"
              f" {base - base_server:.3f} s, ratio {(first - first_server) / (base - base_server):.2f}")
        print(f"  nothing changed {again:7.3f} s  peak {again_mb:6.1f} MB  {requests_s(requests)}"
              + f", cards {'untouched' if unchanged else 'WRITTEN'}"
              + ("   (goal <= 0.3 s)" if n == 1000 else "")
              + f"; Radicale answering {again_server:.3f} s")
        row = [n, first, base, None, again, None, first_mb, again_mb, None, None]
        if PEER:
            peer_first, peer_first_server, peer_first_mb = median_of(peer_firsts)
            peer_again, peer_again_server, peer_again_mb = median_of(peer_agains)
            print("  vdirsyncer (`vdirsyncer sync` only; its `vdirsyncer discover` before the"
                  " first sync not counted), one way into a folder of .vcf files:")
            print(f"    first sync      {peer_first:7.3f} s  peak {peer_first_mb:6.1f} MB"
                  f"  {peer_cards} cards   Kinfolio / vdirsyncer {first / peer_first:.2f};"
                  f" Radicale answering {peer_first_server:.3f} s")
            print(f"    nothing changed {peer_again:7.3f} s  peak {peer_again_mb:6.1f} MB"
                  f"  {requests_s(peer_requests)}, cards"
                  f" {'untouched' if peer_unchanged else 'WRITTEN'}   Kinfolio / vdirsyncer"
                  f" {again / peer_again:.2f}; Radicale answering {peer_again_server:.3f} s")
            row[3], row[5], row[8], row[9] = peer_first, peer_again, peer_first_mb, peer_again_mb
        SUMMARY.append(row)
    finally:
        server.close()


def summary():
    """The figures of every size side by side: seconds (medians), peak memory in MB."""
    def cell(value, form):
        return "-" if value is None else form.format(value)

    print()
    print("side by side: seconds (medians), peak resident memory in MB; vdirsyncer's times"
          " are `vdirsyncer sync` only")
    print(f"{'cards':>7} | {'first sync: Kinfolio':>20} {'curl':>7} {'vdirsyncer':>10}"
          f" {'K/curl':>6} {'K/vdir':>6} | {'no change: Kinfolio':>19} {'vdirsyncer':>10}"
          f" {'K/vdir':>6} | {'peak: Kinfolio first':>20} {'no change':>9}"
          f" {'vdirsyncer first':>16} {'no change':>9}")
    for n, first, base, peer_first, again, peer_again, k1, k2, v1, v2 in SUMMARY:
        print(f"{n:>7} | {first:>20.3f} {base:>7.3f} {cell(peer_first, '{:.3f}'):>10}"
              f" {first / base:>6.2f} {cell(peer_first and first / peer_first, '{:.2f}'):>6} |"
              f" {again:>19.3f} {cell(peer_again, '{:.3f}'):>10}"
              f" {cell(peer_again and again / peer_again, '{:.2f}'):>6} | {k1:>20.1f} {k2:>9.1f}"
              f" {cell(v1, '{:.1f}'):>16} {cell(v2, '{:.1f}'):>9}")


try:
    for size in SIZES:
        measure(size)
    summary()
finally:
    shutil.rmtree(WORK, ignore_errors=True)
