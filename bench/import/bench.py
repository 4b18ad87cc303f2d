"""Drives the import benchmark; see run. Each figure is measured on a fresh image."""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

KINFOLIO, N = sys.argv[1], int(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="kinfolio-bench-")
MOUNT = os.path.join(WORK, "ipod")
IMAGE = os.path.join(WORK, "ipod.img")
BOOK = os.path.join(WORK, "book.vcf")
SIZE_MB = max(64, N // 40)


def run(argv, **kw):
    """Runs argv; returns (seconds, peak resident kB of the child)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, **kw)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode not in (0,):
        raise SystemExit(f"{argv[0]} ended with {proc.returncode}")
    return seconds, usage.ru_maxrss


def make_book():
    with open(BOOK, "w", encoding="utf-8", newline="") as out:
        for i in range(N):
            out.write(
                "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                f"N:Nachname{i};Vorname{i};;;\r\nFN:Vorname{i} Nachname{i}\r\n"
                f"TEL;TYPE=CELL:+49 30 {i:07d}\r\nEMAIL:p{i}@example.org\r\n"
                f"NOTE:Grüße aus Köln {i}\r\nEND:VCARD\r\n")


def mount(kind):
    if os.path.ismount(MOUNT):
        umount()
    if os.path.exists(IMAGE):
        os.remove(IMAGE)
    os.makedirs(MOUNT, exist_ok=True)
    with open(IMAGE, "wb") as f:
        f.truncate(SIZE_MB << 20)
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    if kind == "fat32":
        subprocess.run(["mkfs.vfat", "-F", "32", "-n", "IPOD", IMAGE], **quiet)
        subprocess.run(["fusefat", "-o", "rw+", IMAGE, MOUNT], **quiet)
    else:
        subprocess.run(["mke2fs", "-q", "-t", "ext4", "-F", IMAGE], **quiet)
        subprocess.run(["fuse2fs", "-o", "rw,fakeroot", IMAGE, MOUNT], **quiet)
    os.makedirs(os.path.join(MOUNT, "iPod_Control"))
    os.makedirs(os.path.join(MOUNT, "Contacts"))


def umount():
    subprocess.run(["fusermount", "-u", MOUNT], check=True)
    for _ in range(200):  # the FUSE server writes the image out as it ends
        if not os.path.ismount(MOUNT):
            break
        time.sleep(0.05)


# One sync of the image's file system at the end, as the import does (syncfs).
BASELINE = r'''
import ctypes, os, sys
src, dst = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(src)):
    with open(os.path.join(src, name), "rb") as f:
        data = f.read()
    with open(os.path.join(dst, name), "wb") as f:
        f.write(data)
folder = os.open(dst, os.O_RDONLY | os.O_DIRECTORY)
if ctypes.CDLL(None, use_errno=True).syncfs(folder) != 0:
    raise SystemExit("syncfs: " + os.strerror(ctypes.get_errno()))
os.close(folder)
'''


def main():
    make_book()
    book_kb = os.path.getsize(BOOK) // 1024
    print(f"{N} cards, book {book_kb} kB")
    cards = os.path.join(WORK, "cards")
    for kind in os.environ.get("BENCH_KINDS", "fat32 ext4").split():
        try:
            mount(kind)
        except subprocess.CalledProcessError as error:
            print(f"{kind}: can't mount ({error}); left out")
            continue
        contacts = os.path.join(MOUNT, "Contacts")
        t_import, rss_import = run([KINFOLIO, "--ipod", MOUNT, "--import", BOOK],
                                   stdout=subprocess.DEVNULL)
        count = len(os.listdir(contacts))
        t_list, _ = run([KINFOLIO, "--ipod", MOUNT, "--list"], stdout=subprocess.DEVNULL)
        t_ls, _ = run(["ls", contacts], stdout=subprocess.DEVNULL)
        # ls -F tells folders from files, as the listing must: where the file system gives
        # no entry types, it looks at each entry as the listing does.
        t_lsf, _ = run(["ls", "-F", contacts], stdout=subprocess.DEVNULL)
        # The same card files, kept for the baseline.
        shutil.rmtree(cards, ignore_errors=True)
        shutil.copytree(contacts, cards)
        mount(kind)
        contacts = os.path.join(MOUNT, "Contacts")
        t_base, rss_base = run([sys.executable, "-c", BASELINE, cards, contacts])
        umount()
        print(f"{kind}: import {t_import:.2f} s ({count} files), baseline {t_base:.2f} s, "
              f"ratio {t_import / t_base:.2f}; peak memory import {rss_import} kB, "
              f"baseline {rss_base} kB (+2x book = {rss_base + 2 * book_kb} kB); "
              f"--list {t_list:.3f} s, ls {t_ls:.3f} s, ratio {t_list / t_ls:.2f}, "
              f"ls -F {t_lsf:.3f} s, ratio {t_list / t_lsf:.2f}")
    shutil.rmtree(WORK, ignore_errors=True)


main()
