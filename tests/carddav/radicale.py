"""A real CardDAV server for the scripts (the command-line cases, bench/sync): Debian's
Radicale on a free port of 127.0.0.1 with its storage in a fresh folder (on the tmpfs where
there is one: Radicale syncs every file it writes) and a plain htpasswd file ("alice:secret").
It can be stopped and started again on the same port and storage. Cards go in over HTTP."""
import base64
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

USER, PASSWORD = "alice", "secret"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Radicale:
    def __init__(self):
        base = "/dev/shm" if os.path.isdir("/dev/shm") else None
        self.folder = tempfile.mkdtemp(prefix="kinfolio-radicale-", dir=base)
        self.users = os.path.join(self.folder, "users")
        with open(self.users, "w") as f:
            f.write(f"{USER}:{PASSWORD}\n")
        self.log_path = os.path.join(self.folder, "radicale.log")
        self.proc = None
        for _ in range(5):
            self.port = free_port()
            if self.start():
                break
        else:
            raise RuntimeError("Radicale did not start: " + self.log())
        self.url = f"http://127.0.0.1:{self.port}"

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def start(self):
        """Starts the server on its port; False where the port was taken meanwhile."""
        with open(self.log_path, "a") as log:
            self.proc = subprocess.Popen(
                ["/usr/bin/radicale", "--config", "", "--logging-level", "info",
                 "--server-hosts", f"127.0.0.1:{self.port}",
                 "--storage-filesystem-folder", os.path.join(self.folder, "storage"),
                 "--auth-type", "htpasswd", "--auth-htpasswd-filename", self.users,
                 "--auth-htpasswd-encryption", "plain"],
                stdout=log, stderr=subprocess.STDOUT)
        seen = self.log().count("Radicale server ready")
        deadline = time.monotonic() + 30
        while self.log().count("Radicale server ready") == seen:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                self.stop()
                return False
            time.sleep(0.05)
        return True

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=30)

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def requests_received(self):
        return self.log().count(" request for ")

    def request(self, method, path, body=b"", content_type="application/xml"):
        """Sends a request as alice; the HTTP status."""
        req = urllib.request.Request(self.url + path, data=body, method=method)
        req.add_header("Content-Type", content_type)
        auth = base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        req.add_header("Authorization", "Basic " + auth)
        try:
            with urllib.request.urlopen(req, timeout=600) as answer:
                answer.read()
                return answer.status
        except urllib.error.HTTPError as error:
            return error.code

    def put_book(self, path, cards):
        """An address book at path holding the cards, each named by its UID, in one request."""
        status = self.request("PUT", path, "".join(cards).encode(), "text/vcard")
        if status != 201:
            raise RuntimeError(f"PUT {path}: {status}")

    def make_book(self, path, name):
        body = ('<?xml version="1.0" encoding="utf-8"?><D:mkcol xmlns:D="DAV:" '
                'xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop><D:resourcetype>'
                f'<D:collection/><C:addressbook/></D:resourcetype><D:displayname>{name}'
                '</D:displayname></D:prop></D:set></D:mkcol>').encode()
        if self.request("MKCOL", path, body) != 201:
            raise RuntimeError(f"MKCOL {path}")

    def put_card(self, path, card):
        if self.request("PUT", path, card.encode(), "text/vcard") not in (201, 204):
            raise RuntimeError(f"PUT {path}")

    def delete(self, path):
        if self.request("DELETE", path) not in (200, 204):
            raise RuntimeError(f"DELETE {path}")
