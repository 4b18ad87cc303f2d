"""Peak memory of `kinfolio --import` against its goal: 64 MB plus twice the largest card,
whatever the number of cards. Two books: many small cards, and one card with a large note.
The iPod is a plain folder: memory does not depend on the volume. Not a test: it prints
figures.

    python3 bench/import/memory.py KINFOLIO [CARDS] [NOTE_MB]
"""
import os
import shutil
import subprocess
import sys
import tempfile

KINFOLIO = sys.argv[1]
CARDS = int(sys.argv[2]) if len(sys.argv) > 2 else 500_000
NOTE_MB = int(sys.argv[3]) if len(sys.argv) > 3 else 50


def card(i, note):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\n"
            f"N:Last{i:06d};First{i:06d};;;\r\nFN:First{i:06d} Last{i:06d}\r\n"
            f"TEL;TYPE=CELL:+1 555 {i:07d}\r\nEMAIL:p{i}@example.org\r\n"
            f"NOTE:{note}\r\nEND:VCARD\r\n")


def measure(work, name, write_book):
    """Imports the book onto a fresh iPod folder; returns (peak kB, largest card, cards)."""
    book = os.path.join(work, name + ".vcf")
    largest = write_book(book)
    ipod = os.path.join(work, "ipod-" + name)
    os.makedirs(os.path.join(ipod, "iPod_Control"))
    os.makedirs(os.path.join(ipod, "Contacts"))
    proc = subprocess.Popen([KINFOLIO, "--ipod", ipod, "--import", book],
                            stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"the import of {name} ended with {status}")
    # Counted without a list of the names, which for many cards would raise this process's
    # peak, and so the next import's.
    with os.scandir(os.path.join(ipod, "Contacts")) as entries:
        count = sum(1 for _ in entries)
    size = os.path.getsize(book)
    subprocess.run(["rm", "-rf", "--", ipod], check=True)  # shutil.rmtree lists the names
    os.remove(book)
    return usage.ru_maxrss, largest, count, size


def many(path):
    largest = 0
    with open(path, "w", encoding="utf-8", newline="") as out:
        for i in range(CARDS):
            text = card(i, f"Grüße aus Köln {i}")
            largest = max(largest, len(text.encode()))
            out.write(text)
    return largest


def big_note(path):
    # Written a megabyte at a time: a child's peak counts its parent's at the fork (Linux
    # carries the high-water mark through exec), and the whole card in this process would
    # be measured as the import's.
    head, tail = card(0, "\0").split("\0")
    piece = "x" * (1 << 20)
    with open(path, "w", encoding="ascii", newline="") as out:
        out.write(head)
        for _ in range(NOTE_MB):
            out.write(piece)
        out.write(tail)
    return len(head) + (NOTE_MB << 20) + len(tail)


def main():
    work = tempfile.mkdtemp(prefix="kinfolio-memory-")
    try:
        for name, write in ((f"{CARDS} cards", many), (f"one card, {NOTE_MB} MB note", big_note)):
            peak, largest, count, size = measure(work, name.split()[0], write)
            goal = 64 * 1024 + 2 * largest // 1024
            print(f"{name}: book {size >> 20} MB, {count} cards written, peak {peak >> 10} MB, "
                  f"goal {goal >> 10} MB (64 MB + 2 x {largest} bytes), "
                  f"{'within' if peak <= goal else 'OVER'}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
