#!/usr/bin/env python3
"""The password prompt on a real terminal (a pseudo-terminal): what is typed is not shown and
comes back whole; with standard input no terminal, nothing is asked."""
import os
import pty
import select
import subprocess
import sys
import time

probe = sys.argv[1]
DEADLINE = time.monotonic() + 30


def read_until(fd, wanted, seen=b""):
    while wanted not in seen:
        left = DEADLINE - time.monotonic()
        ready, _, _ = select.select([fd], [], [], max(left, 0))
        if not ready:
            sys.exit(f"timed out waiting for {wanted!r}; saw {seen!r}")
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            chunk = b""
        if not chunk:
            sys.exit(f"the probe ended before {wanted!r}; saw {seen!r}")
        seen += chunk
    return seen


pid, fd = pty.fork()
if pid == 0:
    os.execv(probe, [probe])
seen = read_until(fd, b"Password: ")
os.write(fd, "s3cr\u00e9t word\n".encode())
seen = read_until(fd, b"line:", seen)
seen = read_until(fd, b"\n", seen[seen.index(b"line:"):])
_, status = os.waitpid(pid, 0)
if b"s3cr" in seen.split(b"line:")[0] or seen.count(b"s3cr") != 1:
    sys.exit(f"the password was shown: {seen!r}")
if seen.split(b"line:")[1].strip() != "s3cr\u00e9t word".encode():
    sys.exit(f"wrong line: {seen!r}")

piped = subprocess.run([probe], input=b"s3cret\n", capture_output=True, timeout=30)
if piped.stdout.strip() != b"none" or b"Password" in piped.stderr:
    sys.exit(f"asked without a terminal: {piped!r}")
print("ok")
