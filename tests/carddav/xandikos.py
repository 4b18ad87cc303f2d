"""A second real CardDAV server for the command-line cases: Debian's Xandikos on a free port of
127.0.0.1, its store in a fresh folder, with the address book it makes itself (--defaults) at
BOOK. It asks for no password (it leaves that to a proxy in front of it). Cards go in over HTTP,
one request each."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from radicale import free_port

BOOK = "/user/contacts/addressbook/"


class Xandikos:
    def __init__(self):
        base = "/dev/shm" if os.path.isdir("/dev/shm") else None
        self.folder = tempfile.mkdtemp(prefix="kinfolio-xandikos-", dir=base)
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.log_path = os.path.join(self.folder, "xandikos.log")
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(
                ["/usr/bin/xandikos", "--defaults", "-d", os.path.join(self.folder, "store"),
                 "-l", "127.0.0.1", "-p", str(self.port)],
                stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 60
        while self.request("PROPFIND", BOOK, headers={"Depth": "0"}) is None:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                self.close()
                raise RuntimeError("Xandikos did not start: " + self.log())
            time.sleep(0.1)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=30)
        shutil.rmtree(self.folder, ignore_errors=True)

    def request(self, method, path, body=b"", content_type="application/xml", headers=None):
        """The HTTP status; None where the server can't be reached (yet)."""
        req = urllib.request.Request(self.url + path, data=body, method=method)
        req.add_header("Content-Type", content_type)
        for name, value in (headers or {}).items():
            req.add_header(name, value)
        try:
            with urllib.request.urlopen(req, timeout=60) as answer:
                answer.read()
                return answer.status
        except urllib.error.HTTPError as error:
            return error.code
        except (ConnectionError, urllib.error.URLError):
            return None

    def put_book(self, path, cards):
        """The cards into the address book at path, each named by its UID."""
        for card in cards:
            uid = re.search(r"UID:([^\r\n]+)", card).group(1)
            self.put_card(f"{path}{uid}.vcf", card)

    def put_card(self, path, card):
        status = self.request("PUT", path, card.encode(), "text/vcard")
        if status not in (201, 204):
            raise RuntimeError(f"PUT {path}: {status}")

    def delete(self, path):
        status = self.request("DELETE", path)
        if status not in (200, 204):
            raise RuntimeError(f"DELETE {path}: {status}")
