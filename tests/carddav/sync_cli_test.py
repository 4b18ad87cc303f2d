#!/usr/bin/env python3
"""`kinfolio --sync` against a real Radicale on 127.0.0.1 (a Xandikos for case xandikos, or a
server that misbehaves, from misbehaving_server.py), one case a run, on an iPod that is a folder (iPod_Control and Contacts)
in a fresh temporary folder.

    tests/carddav/sync_cli_test.py KINFOLIO CASE      exit 0 passed, 1 failed
"""
import os
import inspect
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import misbehaving_server  # noqa: E402
from radicale import PASSWORD, USER, Radicale  # noqa: E402
import xandikos  # noqa: E402

KINFOLIO, CASE = os.path.realpath(sys.argv[1]), sys.argv[2]
WORK = tempfile.mkdtemp(prefix="kinfolio-carddav-cli-")
IPOD = os.path.join(WORK, "ipod")
CONTACTS = os.path.join(IPOD, "Contacts")
BOOK = f"/{USER}/family/"
os.makedirs(os.path.join(IPOD, "iPod_Control"))
os.makedirs(CONTACTS)
# The program's own settings, apart from the user's: cards in Windows-1252.
ENV = dict(os.environ, XDG_CONFIG_HOME=os.path.join(WORK, "config"))
os.makedirs(os.path.join(WORK, "config", "Quillmere Software"))
with open(os.path.join(WORK, "config", "Quillmere Software", "Kinfolio.conf"), "w") as f:
    f.write("[General]\nCardEncoding=windows-1252\n")


class Failed(Exception):
    pass


class Result:
    def __init__(self, status, out, err):
        self.status, self.out, self.err = status, out, err

    def __str__(self):
        return f"exit {self.status}\n--- stdout:\n{self.out}--- stderr:\n{self.err}"


def kinfolio(*args, password=PASSWORD):
    """Runs kinfolio with the password on standard input (--password-stdin unless None)."""
    argv = [KINFOLIO, *args]
    if password is not None:
        argv.append("--password-stdin")
    done = subprocess.run(argv, input=(password or "") + "\n", capture_output=True, text=True,
                          env=ENV, timeout=120)
    return Result(done.returncode, done.stdout, done.stderr)


def sync(url, *more, **kw):
    return kinfolio("--ipod", IPOD, "--sync", url, "--user", USER, *more, **kw)


def expect(condition, what, result=None):
    if not condition:
        raise Failed(what + (f"\n{result}" if result else ""))


def expect_counts(result, added, changed, removed, unchanged, status=0):
    expect(result.status == status, f"exit code {result.status}, not {status}", result)
    for name, count in (("Added", added), ("Changed", changed), ("Removed", removed),
                        ("Unchanged", unchanged)):
        expect(f"{name}: {count}\n" in result.out, f"stdout has no line {name}: {count}", result)


def person(uid, name, phone):
    last, first = name.split(";")
    return (f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nN:{last};{first};;;\r\n"
            f"FN:{first} {last}\r\nTEL:{phone}\r\nEND:VCARD\r\n")


def people(count):
    return [person(f"u{i}", f"Lee{i:03d};Ann", f"555-{i}") for i in range(count)]


def names():
    return sorted(os.listdir(CONTACTS))


def card_text(name):
    with open(os.path.join(CONTACTS, name), "rb") as f:
        return f.read()


def snapshot():
    return {e.name: (e.inode(), e.stat().st_mtime_ns) for e in os.scandir(CONTACTS)}


def hand_made(name):
    with open(os.path.join(CONTACTS, name), "wb") as f:
        f.write(b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Made;Hand\r\nEND:VCARD\r\n")


# ---- The cases ----------------------------------------------------------------------------

def case_sources(server):
    """First sync of a few hundred, nothing changed, one changed, one deleted, one added, a
    hand-made card kept, a card removed on the iPod written again."""
    server.put_book(BOOK, people(300))
    hand_made("Hand Made.vcf")
    url = server.url + BOOK
    first = sync(url)
    expect_counts(first, 300, 0, 0, 0)
    expect(first.err == "", "the first sync printed errors", first)
    expect(len(names()) == 301, f"{len(names())} cards, not 301")
    expect(b":555-7\r\n" in card_text("Ann Lee007.vcf"), "Ann Lee007's card")

    before = snapshot()
    again = sync(url)
    expect_counts(again, 0, 0, 0, 300)
    expect(snapshot() == before, "a sync with nothing changed wrote cards")

    server.put_card(BOOK + "u1.vcf", person("u1", "Lee001;Ann", "999"))
    server.delete(BOOK + "u2.vcf")
    server.put_card(BOOK + "new.vcf", person("new", "Roe;Bo", "5"))
    changes = sync(url)
    expect_counts(changes, 1, 1, 1, 298)
    expect(b":999\r\n" in card_text("Ann Lee001.vcf"), "Ann Lee001's card was not rewritten")
    expect("Ann Lee002.vcf" not in names(), "Ann Lee002's card was not removed")
    expect("Bo Roe.vcf" in names(), "Bo Roe's card was not written")
    expect(card_text("Hand Made.vcf").startswith(b"BEGIN:VCARD\r\nVERSION:2.1"),
           "the hand-made card changed")

    os.remove(os.path.join(CONTACTS, "Ann Lee010.vcf"))
    rewritten = sync(url)
    expect_counts(rewritten, 1, 0, 0, 299)
    expect("Ann Lee010.vcf" in names(), "a card removed on the iPod was not written again")


def case_xandikos(xandikos_server):
    """Xandikos, a second real server: a first sync, nothing changed, then one changed, one
    deleted and one added."""
    book = xandikos.BOOK
    xandikos_server.put_book(book, people(30))
    url = xandikos_server.url + book
    expect_counts(sync(url), 30, 0, 0, 0)
    expect(b":555-7\r\n" in card_text("Ann Lee007.vcf"), "Ann Lee007's card")

    before = snapshot()
    expect_counts(sync(url), 0, 0, 0, 30)
    expect(snapshot() == before, "a sync with nothing changed wrote cards")

    xandikos_server.put_card(book + "u1.vcf", person("u1", "Lee001;Ann", "999"))
    xandikos_server.delete(book + "u2.vcf")
    xandikos_server.put_card(book + "new.vcf", person("new", "Roe;Bo", "5"))
    expect_counts(sync(url), 1, 1, 1, 28)
    expect(b":999\r\n" in card_text("Ann Lee001.vcf"), "Ann Lee001's card was not rewritten")
    expect("Ann Lee002.vcf" not in names(), "Ann Lee002's card was not removed")
    expect("Bo Roe.vcf" in names(), "Bo Roe's card was not written")


def case_server_address(server):
    """The server's address: discovery finds the only book; with two, --address-book picks."""
    server.put_book(BOOK, people(3))
    expect_counts(sync(server.url + "/"), 3, 0, 0, 0)
    server.make_book(f"/{USER}/work/", "Work")
    several = sync(server.url + "/", "--dry-run")
    expect(several.status == 1 and "Work" in several.err and "--address-book" in several.err,
           "several books and none named", several)
    picked = sync(server.url + "/", "--address-book", "family")
    expect_counts(picked, 0, 0, 0, 3)


def case_name_clash(server):
    """A person whose card name a hand-made card holds: skipped (exit 1) unless --replace."""
    server.put_book(BOOK, [person("u1", "Lee;Ann", "1"), person("u2", "Roe;Bo", "2")])
    hand_made("Ann Lee.vcf")
    url = server.url + BOOK
    skipped = sync(url)
    expect(skipped.status == 1, "a name clash was not reported", skipped)
    expect("Skipped (a card not written by sync has the name): 1\n" in skipped.out,
           "the clash was not counted once", skipped)
    expect(card_text("Ann Lee.vcf").startswith(b"BEGIN:VCARD\r\nVERSION:2.1"),
           "the hand-made card changed")
    replaced = sync(url, "--replace")
    expect_counts(replaced, 0, 1, 0, 1)
    expect(b":1\r\n" in card_text("Ann Lee.vcf"), "Ann Lee's card was not replaced")


class CuttingProxy:
    """Passes requests to the server; the answer to the first REPORT after cut() is cut off
    halfway, as by a server stopped while it answers."""

    def __init__(self, port):
        self.target = port
        self.cutting = False
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            client, _ = self.listener.accept()
            threading.Thread(target=self.relay, args=(client,), daemon=True).start()

    def relay(self, client):
        with client, socket.create_connection(("127.0.0.1", self.target)) as upstream:
            upstream.settimeout(60)
            client.settimeout(60)
            while True:
                request = self.read_request(client)
                if not request:
                    return
                cut = self.cutting and request.startswith(b"REPORT")
                upstream.sendall(request)
                answer = self.read_answer(upstream)
                if cut:
                    self.cutting = False
                    client.sendall(answer[:len(answer) // 2])
                    return
                client.sendall(answer)

    @staticmethod
    def read_message(sock, data=b""):
        while b"\r\n\r\n" not in data:
            chunk = sock.recv(65536)
            if not chunk:
                return data
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        while len(body) < length:
            chunk = sock.recv(65536)
            if not chunk:
                break
            body += chunk
        return head + b"\r\n\r\n" + body

    def read_request(self, sock):
        return self.read_message(sock)

    def read_answer(self, sock):
        return self.read_message(sock)


def case_server_stopped_midway(server):
    """The server's answer cut off midway: nothing removed, the iPod as it was, exit 1; the
    server stopped: the same; the next sync finishes the job."""
    server.put_book(BOOK, people(200))
    proxy = CuttingProxy(server.port)
    url = f"http://127.0.0.1:{proxy.port}{BOOK}"
    expect_counts(sync(url), 200, 0, 0, 0)
    for i in range(100, 200):
        server.delete(f"{BOOK}u{i}.vcf")
    for i in range(0, 10):
        server.put_card(f"{BOOK}u{i}.vcf", person(f"u{i}", f"Lee{i:03d};Ann", "777"))
    before = snapshot()
    proxy.cutting = True
    cut = sync(url, "--yes")
    expect(cut.status == 1 and url in cut.err, "an answer cut off was not an error", cut)
    expect(snapshot() == before, "the iPod changed on a sync that failed")

    server.stop()
    stopped = sync(url, "--yes")
    expect(stopped.status == 1 and url in stopped.err, "a stopped server was no error", stopped)
    expect(snapshot() == before, "the iPod changed when the server was stopped")
    expect(server.start(), "Radicale did not start again")

    finished = sync(url, "--yes")
    expect_counts(finished, 0, 10, 100, 90)
    expect(len(names()) == 100 and b":777\r\n" in card_text("Ann Lee003.vcf"),
           "the next sync did not finish the job")


def case_wrong_password(server):
    server.put_book(BOOK, people(2))
    wrong = sync(server.url + BOOK, password="not-the-password")
    expect(wrong.status == 1, "a wrong password was not an error", wrong)
    expect("401" in wrong.err and server.url in wrong.err, "stderr names no 401 and address",
           wrong)
    expect("not-the-password" not in wrong.err + wrong.out, "the password was printed", wrong)
    expect(names() == [], "cards were written")


def case_not_a_multistatus(server):
    """A web page where an address book was expected."""
    listener = socket.create_server(("127.0.0.1", 0))
    port = listener.getsockname()[1]

    def answer():
        for _ in range(10):
            client, _ = listener.accept()
            with client:
                CuttingProxy.read_message(client)
                page = b"<html><body>Welcome</body></html>"
                client.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                               + str(len(page)).encode() + b"\r\nConnection: close\r\n\r\n" + page)

    threading.Thread(target=answer, daemon=True).start()
    url = f"http://127.0.0.1:{port}/book/"
    result = sync(url)
    expect(result.status == 1 and "not a WebDAV multistatus" in result.err and url in result.err,
           "a web page was taken for an address book", result)
    expect(names() == [], "cards were written")


def misbehaving(mode, message):
    """A sync from a server misbehaving in mode: exit 1, and the error alone on stderr, naming
    the address and saying message."""
    bad = misbehaving_server.start(mode)
    try:
        url = f"http://127.0.0.1:{bad.port}/book/"
        result = sync(url)
    finally:
        bad.shutdown()
    expect(result.status == 1, "the sync did not fail", result)
    expect(result.err.startswith(f"kinfolio: {url}: ") and message in result.err
           and result.err.count("\n") == 1,
           "stderr is not the one error, naming the address and saying why", result)
    expect(names() == [], "cards were written")


def case_cut_midway():
    misbehaving("cut", "the server closed the connection before its answer was complete")


def case_digest_only():
    misbehaving("digest", "the server asks for Digest authentication")


def case_endless_changes():
    misbehaving("endless", "the server never finished sending its changes")


def case_refused_changes():
    """A server that refuses sync-collection: a sync with nothing changed is one request (its
    address book's ctag)."""
    bad = misbehaving_server.start("nosync")
    try:
        url = f"http://127.0.0.1:{bad.port}/book/"
        expect_counts(kinfolio("--ipod", IPOD, "--sync", url, password=None), 2, 0, 0, 0)
        before = len(bad.requests)
        again = kinfolio("--ipod", IPOD, "--sync", url, password=None)
        expect_counts(again, 0, 0, 0, 2)
        expect(bad.requests[before:] == ["PROPFIND /book/"],
               f"the second sync asked {bad.requests[before:]}", again)
    finally:
        bad.shutdown()


def case_password_kept(server):
    """Typed at the prompt once (no echo), kept in the desktop's secret store, found there by
    the next sync; run under tests/credentials/with-keyring."""
    server.put_book(BOOK, people(3))
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(KINFOLIO, [KINFOLIO, "--ipod", IPOD, "--sync", server.url + BOOK, "--user",
                             USER], ENV)
    seen = b""
    deadline = time.monotonic() + 60
    while b"Password for alice" not in seen or not seen.endswith(b": "):
        ready, _, _ = select.select([fd], [], [], max(deadline - time.monotonic(), 0))
        expect(bool(ready), f"no password prompt: {seen!r}")
        seen += os.read(fd, 1024)
    os.write(fd, PASSWORD.encode() + b"\n")
    while True:
        ready, _, _ = select.select([fd], [], [], max(deadline - time.monotonic(), 0))
        expect(bool(ready), f"the sync did not end: {seen!r}")
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    _, status = os.waitpid(pid, 0)
    expect(os.waitstatus_to_exitcode(status) == 0, f"the typed password's sync failed: {seen!r}")
    expect(PASSWORD.encode() not in seen, f"the password was shown: {seen!r}")
    expect(len(names()) == 3, "the first sync wrote no cards")
    kept = sync(server.url + BOOK, password=None)
    expect_counts(kept, 0, 0, 0, 3)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if CASE not in CASES:
    sys.exit(f"no case {CASE}")
# A server only for the cases that take one, by the name of their parameter.
SERVERS = {"server": Radicale, "xandikos_server": xandikos.Xandikos}
parameters = inspect.signature(CASES[CASE]).parameters
if "xandikos_server" in parameters and not os.path.exists("/usr/bin/xandikos"):
    print(f"SKIPPED {CASE}: no /usr/bin/xandikos (tools/setup.sh installs it)")
    shutil.rmtree(WORK, ignore_errors=True)
    sys.exit(77)
server = SERVERS[next(iter(parameters))]() if parameters else None
try:
    CASES[CASE](*([server] if server else []))
except Failed as failure:
    print(f"FAILED {CASE}: {failure}", file=sys.stderr)
    sys.exit(1)
finally:
    if server:
        server.close()
    shutil.rmtree(WORK, ignore_errors=True)
print(f"PASSED {CASE}")
