#!/usr/bin/env python3
"""Two CardDAV servers of one account on two loopback addresses, for the tests of where the
password goes: A (127.0.0.1) is where the user signs in, B (127.0.0.2) keeps the address book.

    sibling_server.py setup FOLDER
        writes FOLDER/hosts (contacts.kinfolio.test -> 127.0.0.1; p01-contacts.kinfolio.test
        and contacts.elsewhere.test -> 127.0.0.2), a test certificate authority in
        FOLDER/authorities/ (named by its hash, as OpenSSL looks for it) and a server
        certificate it signed for all three names (FOLDER/server.pem, FOLDER/server.key)

    sibling_server.py serve FOLDER MODE SCHEME_A SCHEME_B NAME_B
        prints "PORT_A PORT_B" on a line, then "A|B METHOD PATH AUTH" for each request (AUTH:
        password, wrong or none) and serves until its standard input closes (or LIFETIME
        seconds pass). Every request needs alice's password. Modes:

    named     A's root names a principal on A, whose home set is SCHEME_B://NAME_B:PORT_B/home/,
              which holds one address book of two cards
    redirect  A sends every request on to the same path on SCHEME_B://NAME_B:PORT_B (307)
"""
import base64
import os
import ssl
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Every loop here is bounded: the server's life and the requests answered.
LIFETIME = 120
MAX_REQUESTS = 200
MAX_REQUEST_BODY = 1 << 20

USER, PASSWORD = "alice", "secret"
NAMES = {"contacts.kinfolio.test": "127.0.0.1", "p01-contacts.kinfolio.test": "127.0.0.2",
         "contacts.elsewhere.test": "127.0.0.2"}
MULTISTATUS = ('<?xml version="1.0" encoding="utf-8"?>'
               '<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">{}'
               '</d:multistatus>')
CARDS = {f"/home/book/{n}.vcf": f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:person-{n}\r\n"
         f"FN:Person {n}\r\nN:Person{n};Ann;;;\r\nEND:VCARD\r\n" for n in (1, 2)}


def response(href, props):
    return (f"<d:response><d:href>{href}</d:href><d:propstat><d:prop>{props}</d:prop>"
            "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")


BOOK = "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def authorization(self):
        given = self.headers.get("Authorization")
        if not given:
            return "none"
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        return "password" if given == expected else "wrong"

    def serve(self):
        length = min(int(self.headers.get("Content-Length") or 0), MAX_REQUEST_BODY)
        request = self.rfile.read(length)
        auth = self.authorization()
        if not self.server.note(f"{self.server.name} {self.command} {self.path} {auth}"):
            self.answer(503)
            return
        if auth != "password":
            self.answer(401, extra=[("WWW-Authenticate", 'Basic realm="kinfolio-test"')])
            return
        getattr(self, f"{self.server.name}_{self.server.mode}")(request)

    def A_named(self, request):
        if self.path == "/":
            self.answer(207, MULTISTATUS.format(response(
                "/", "<d:resourcetype><d:collection/></d:resourcetype><d:current-user-principal>"
                "<d:href>/principal/</d:href></d:current-user-principal>")).encode())
        elif self.path == "/principal/":
            self.answer(207, MULTISTATUS.format(response(
                "/principal/", "<d:resourcetype><d:collection/><d:principal/></d:resourcetype>"
                f"<c:addressbook-home-set><d:href>{self.server.home}</d:href>"
                "</c:addressbook-home-set>")).encode())
        else:
            self.answer(404)

    def A_redirect(self, request):
        self.answer(307, extra=[("Location", self.server.elsewhere + self.path)])

    def B_named(self, request):
        if self.command == "REPORT" and self.path == "/home/book/":
            changes = "".join(response(href, f'<d:getetag>"{href}"</d:getetag>'
                                       f"<c:address-data>{card}</c:address-data>")
                              for href, card in CARDS.items())
            self.answer(207, MULTISTATUS.format(
                changes + "<d:sync-token>http://kinfolio.test/sync/1</d:sync-token>").encode())
        elif self.command == "PROPFIND" and self.path == "/home/":
            self.answer(207, MULTISTATUS.format(
                response("/home/", "<d:resourcetype><d:collection/></d:resourcetype>") +
                response("/home/book/", BOOK + "<d:displayname>Contacts</d:displayname>")
            ).encode())
        elif self.command == "PROPFIND" and self.path == "/home/book/":
            self.answer(207, MULTISTATUS.format(response("/home/book/", BOOK)).encode())
        else:
            self.answer(404)

    B_redirect = B_named

    do_GET = do_PROPFIND = do_REPORT = serve


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, name, address, mode, context, log):
        super().__init__((address, 0), Handler)
        if context:
            self.socket = context.wrap_socket(self.socket, server_side=True)
        self.name, self.mode, self.log = name, mode, log
        self.home = self.elsewhere = ""

    def note(self, line):
        """Prints the request line; False once MAX_REQUESTS have come."""
        return self.log(line)


def setup(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True,
                       timeout=120)
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *key, "-days", "1", "-subj", "/CN=Kinfolio test authority",
            "-keyout", "authority.key", "-out", "authority.pem")
    openssl("req", *key, "-subj", "/CN=contacts.kinfolio.test", "-keyout", "server.key",
            "-out", "server.csr")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=" + ",".join(f"DNS:{name}" for name in NAMES) + "\n"
                  "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "authority.pem", "-CAkey",
            "authority.key", "-CAcreateserial", "-days", "1", "-extfile", "server.ext",
            "-out", "server.pem")
    digest = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", "authority.pem"],
                            cwd=folder, check=True, capture_output=True, text=True,
                            timeout=60).stdout.strip()
    os.makedirs(os.path.join(folder, "authorities"), exist_ok=True)
    with open(os.path.join(folder, "authority.pem"), "rb") as source, \
            open(os.path.join(folder, "authorities", digest + ".0"), "wb") as target:
        target.write(source.read())
    with open(os.path.join(folder, "hosts"), "w") as hosts:
        hosts.write("127.0.0.1 localhost\n" +
                    "".join(f"{address} {name}\n" for name, address in NAMES.items()))


def serve(folder, mode, scheme_a, scheme_b, name_b):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"),
                            os.path.join(folder, "server.key"))
    lock = threading.Lock()
    count = [0]

    def log(line):
        with lock:
            if count[0] >= MAX_REQUESTS:
                return False
            count[0] += 1
            print(line, flush=True)
            return True

    a = Server("A", "127.0.0.1", mode, context if scheme_a == "https" else None, log)
    b = Server("B", "127.0.0.2", mode, context if scheme_b == "https" else None, log)
    a.elsewhere = f"{scheme_b}://{name_b}:{b.server_address[1]}"
    a.home = a.elsewhere + "/home/"
    for server in (a, b):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(a.server_address[1], b.server_address[1], flush=True)
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(LIFETIME)
    for server in (a, b):
        server.shutdown()


def main():
    if sys.argv[1] == "setup":
        setup(sys.argv[2])
    else:
        serve(*sys.argv[2:7])


if __name__ == "__main__":
    main()
