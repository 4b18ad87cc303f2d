#!/usr/bin/env python3
"""Peak memory of `kinfolio --sync` against one large answer: an address book whose first sync
(sync-collection) sends every card in one multistatus, from misbehaving_server.py's "many" mode
on 127.0.0.1, made and sent in chunks as it goes. Not a test: it prints figures.

    bench/sync/large_answer.py KINFOLIO [CARDS [BYTES]]

CARDS cards (10,000) of about BYTES bytes each (30,000: a 300 MB answer), most of each card a
photo, which the iPod's card leaves out. Prints the answer's size, the sync's exit status and
counts, its peak resident memory (ru_maxrss) and its time.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "carddav"))
import misbehaving_server  # noqa: E402


def main():
    kinfolio = os.path.realpath(sys.argv[1])
    cards = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 30_000
    work = tempfile.mkdtemp(prefix="kinfolio-large-answer-")
    ipod = os.path.join(work, "ipod")
    os.makedirs(os.path.join(ipod, "iPod_Control"))
    os.makedirs(os.path.join(ipod, "Contacts"))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    server = misbehaving_server.start("many", cards=cards, card_bytes=size)
    answer = sum(len(misbehaving_server.card_with_data("/book/", c, size))
                 for c in range(1, min(cards, 100) + 1)) * cards / min(cards, 100)
    try:
        url = f"http://127.0.0.1:{server.port}/book/"
        start = time.monotonic()
        with open(os.path.join(work, "out"), "w+") as out, \
                open(os.path.join(work, "err"), "w+") as err:
            proc = subprocess.Popen([kinfolio, "--ipod", ipod, "--sync", url, "--yes"],
                                    env=env, stdout=out, stderr=err)
            # wait4, not wait: the child's own peak memory.
            _, status, usage = os.wait4(proc.pid, 0)
            seconds = time.monotonic() - start
            out.seek(0)
            err.seek(0)
            printed, errors = out.read(), err.read()
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print(f"cards: {cards}, of about {size} bytes; the first sync's answer about "
          f"{answer / 1e6:.0f} MB; requests: {len(server.requests)}")
    print(f"exit {os.waitstatus_to_exitcode(status)}; {' '.join(printed.split())}")
    if errors:
        print("stderr:", errors.strip()[:500])
    # ru_maxrss is in kB on Linux.
    print(f"peak memory: {usage.ru_maxrss / 1024:.0f} MB; time: {seconds:.1f} s")


if __name__ == "__main__":
    main()
