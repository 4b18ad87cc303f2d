"""Peak memory and time of `kinfolio --sync` from a folder of N .vcf files (one person each,
as a CardDAV sync tool keeps a book) into an iPod folder on the disk: a first sync, a sync
with nothing changed, and one with a card changed, one removed and one added. The goal is
64 MB plus twice the largest card, whatever N. Peak memory through GNU time, which starts
kinfolio (a child forked by this script would count the script's own memory too). Not a
test: it prints figures.

    python3 bench/sync/folder_memory.py KINFOLIO [N] [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

KINFOLIO = os.path.realpath(sys.argv[1])
N = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
WORK = tempfile.mkdtemp(prefix="kinfolio-bench-folder-")
HERE = os.path.dirname(os.path.abspath(__file__))
# The cards as bench.py writes them for Radicale.
with open(os.path.join(HERE, "bench.py")) as f:
    SOURCE = f.read()
exec(SOURCE[SOURCE.index("def card(i):"):SOURCE.index("def fill(")], globals())


def write_book(book, n):
    os.makedirs(book)
    largest = 0
    for i in range(n):
        text = card(i).encode()
        largest = max(largest, len(text))
        with open(os.path.join(book, f"person-{i}.vcf"), "wb") as f:
            f.write(text)
    return largest


def sync(ipod, book):
    """(seconds, peak MB)."""
    peak = os.path.join(WORK, "peak")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak, KINFOLIO, "--ipod", ipod,
                           "--sync", book], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit(f"kinfolio --sync ended with {done.returncode}: {done.stderr[-400:]}")
    with open(peak) as f:
        return seconds, int(f.read().split()[-1]) / 1024


def new_ipod():
    ipod = os.path.join(WORK, "ipod")
    subprocess.run(["rm", "-rf", "--", ipod], check=True)  # shutil.rmtree lists the names
    os.makedirs(os.path.join(ipod, "iPod_Control"))
    os.makedirs(os.path.join(ipod, "Contacts"))
    return ipod


def edit(book, n, round_):
    """A card changed, one removed, one added."""
    with open(os.path.join(book, "person-1.vcf"), "w", newline="") as f:
        f.write(card(1).replace("Köln", f"Bonn {round_}"))
    os.replace(os.path.join(book, f"person-{2 + round_}.vcf"),
               os.path.join(WORK, "removed.vcf"))
    with open(os.path.join(book, f"person-{n + round_}.vcf"), "w", newline="") as f:
        f.write(card(n + round_))


try:
    book = os.path.join(WORK, "book")
    largest = write_book(book, N)
    times = {"first sync": [], "nothing changed": [], "3 changes": []}
    peaks = {k: [] for k in times}
    for r in range(ROUNDS):
        ipod = new_ipod()
        for what in times:
            if what == "3 changes":
                edit(book, N, r)
            seconds, mb = sync(ipod, book)
            times[what].append(seconds)
            peaks[what].append(mb)
        state = os.path.getsize(os.path.join(ipod, "Kinfolio Sync.json"))
    print(f"{N} cards (largest {largest} bytes), state file {state / 1e6:.1f} MB, "
          f"medians of {ROUNDS}:")
    for what in times:
        print(f"  {what:16} {statistics.median(times[what]):6.2f} s  "
              f"peak {statistics.median(peaks[what]):6.1f} MB "
              f"(at most {max(peaks[what]):.1f})")
finally:
    subprocess.run(["rm", "-rf", "--", WORK], check=True)
