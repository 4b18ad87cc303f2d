#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 that misbehaves in one way, for the CardDAV client's tests.

    misbehaving_server.py MODE

prints its port on a line of its own, then "METHOD PATH" for each request, and serves until its
standard input closes (or LIFETIME seconds pass). Each line read on standard input is answered
with "done LINE" once done. The command-line tests start it in-process
with start(MODE) instead. Modes:

    drip      a 207 whose body comes one byte a second
    silence   a 207's headers, then nothing
    cut       half of a 207's body, then the connection closed
    digest    401, asking for Digest authentication only
    endless   an address book whose sync-collection is cut short (507) every time, with one
              more card and a new token each time
    stuck     the same, but without a card and always with the same token
    tokenless sync-collection cut short (507) without a token to go on from; two cards in the
              address book's listing (PROPFIND, Depth 1)
    nosync    sync-collection refused (403, DAV:supported-report), as by a server without it; an
              address book of two cards with a CS:getctag, which multiget gives; a line
              "change" on standard input adds a card and changes the ctag
    nosync_noctag
              the same without a ctag
    many [CARDS [BYTES]]
              an address book of CARDS cards (1000) of about BYTES bytes each (20000, most of
              it a photo), made as they are sent: sync-collection gives them all, multiget those
              asked for, PROPFIND with Depth 1 lists them; answers in chunks as they are made
    hugecard  the same with three cards, the second larger than the 16 MB a card may have
"""
import itertools
import re
import select
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Every loop here is bounded: the server's life, a drip's bytes, the requests answered.
LIFETIME = 300
DRIP_BYTES = 30
MAX_REQUESTS = 3000
MAX_REQUEST_BODY = 1 << 20

MODES = ("drip", "silence", "cut", "digest", "endless", "stuck", "tokenless", "nosync",
         "nosync_noctag", "many", "hugecard")
HUGE_CARD_BYTES = 17 << 20
# The pieces a generated answer is sent in.
CHUNK_BYTES = 1 << 20
MULTISTATUS = ('<?xml version="1.0" encoding="utf-8"?>'
               '<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">{}'
               '</d:multistatus>')


def address_book(path):
    return MULTISTATUS.format(
        f"<d:response><d:href>{path}</d:href><d:propstat><d:prop><d:resourcetype>"
        "<d:collection/><c:addressbook/></d:resourcetype></d:prop>"
        "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>").encode()


def card_response(path, card):
    return (f"<d:response><d:href>{path}card-{card}.vcf</d:href><d:propstat><d:prop>"
            f"<d:getetag>\"{card}\"</d:getetag></d:prop>"
            "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")


def listing(path, cards, props=""):
    """The address book (with props among its properties) and its cards, as PROPFIND with
    Depth 1 lists them."""
    return MULTISTATUS.format(
        f"<d:response><d:href>{path}</d:href><d:propstat><d:prop><d:resourcetype>"
        f"<d:collection/><c:addressbook/></d:resourcetype>{props}</d:prop>"
        "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
        + "".join(card_response(path, card) for card in cards)).encode()


REPORT_REFUSED = (b'<?xml version="1.0" encoding="utf-8"?>'
                  b'<d:error xmlns:d="DAV:"><d:supported-report/></d:error>')


def truncated_changes(path, card, token):
    """A sync-collection answer cut short (507), with one card changed where card is given and
    no token where token is None."""
    changed = "" if card is None else card_response(path, card)
    ending = "" if token is None else f"<d:sync-token>{token}</d:sync-token>"
    return MULTISTATUS.format(
        changed + f"<d:response><d:href>{path}</d:href>"
        "<d:status>HTTP/1.1 507 Insufficient Storage</d:status></d:response>" + ending).encode()


def photo_card(card, size):
    """Card number card, about size bytes long, most of them a photo's folded lines."""
    head = (f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u{card}\r\nN:Lee{card};Ann;;;\r\n"
            f"FN:Ann Lee{card}\r\nTEL:555-{card}\r\nPHOTO;ENCODING=b;TYPE=JPEG:")
    lines = max(1, (size - len(head)) // 77)
    return head + "\r\n ".join(["A" * 74] * lines) + "\r\nEND:VCARD\r\n"


def card_with_data(path, card, size):
    return (f"<d:response><d:href>{path}card-{card}.vcf</d:href><d:propstat><d:prop>"
            f"<d:getetag>\"{card}\"</d:getetag><c:address-data>{photo_card(card, size)}"
            "</c:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
            "</d:response>")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, each answer waits out the
    # client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def answer_head(self, status, length, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.flush()

    def answer(self, status, body, extra=()):
        self.answer_head(status, len(body), extra)
        self.wfile.write(body)

    def client_gone(self, seconds):
        """Waits up to seconds; True where the client closed the connection meanwhile."""
        readable, _, _ = select.select([self.connection], [], [], seconds)
        if not readable:
            return False
        try:
            return not self.connection.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT)
        except BlockingIOError:
            return False
        except OSError:
            return True

    def drip(self, request):
        body = address_book(self.path)
        self.answer_head(207, len(body))
        for byte in body[:DRIP_BYTES]:
            self.wfile.write(bytes([byte]))
            self.wfile.flush()
            if self.client_gone(1):
                break
        self.close_connection = True

    def silence(self, request):
        self.answer_head(207, 1000)
        self.client_gone(LIFETIME)
        self.close_connection = True

    def cut(self, request):
        body = address_book(self.path)
        self.answer_head(207, len(body))
        self.wfile.write(body[:len(body) // 2])
        self.close_connection = True

    def digest(self, request):
        challenges = [f'Digest realm="kinfolio-test", qop="auth", algorithm={name}, '
                      f'nonce="n{name}", opaque="o"' for name in ("SHA-256", "MD5")]
        self.answer(401, b"", [("WWW-Authenticate", c) for c in challenges])

    def endless(self, request):
        self.changes(request, stuck=False)

    def stuck(self, request):
        self.changes(request, stuck=True)

    def tokenless(self, request):
        if self.command == "REPORT":
            self.answer(207, truncated_changes(self.path, 1, None))
        elif self.headers.get("Depth") == "1":
            self.answer(207, listing(self.path, [1, 2]))
        else:
            self.answer(207, address_book(self.path))

    def nosync(self, request):
        self.without_changes(request, ctag=True)

    def nosync_noctag(self, request):
        self.without_changes(request, ctag=False)

    def without_changes(self, request, ctag):
        if self.command == "REPORT" and b"sync-collection" in request:
            self.answer(403, REPORT_REFUSED)
            return
        if self.command == "REPORT":
            asked = [int(n) for n in re.findall(rb"card-(\d+)\.vcf", request)]
            self.stream(card_with_data(self.path, c, 500) for c in asked)
            return
        generation = self.server.generation
        props = ('<cs:getctag xmlns:cs="http://calendarserver.org/ns/">'
                 f'ctag-{generation}</cs:getctag>') if ctag else ""
        cards = range(1, 3 + generation) if self.headers.get("Depth") == "1" else ()
        self.answer(207, listing(self.path, cards, props))

    def many(self, request):
        path, server = self.path, self.server
        size = server.card_bytes

        def sized(card):
            return HUGE_CARD_BYTES if card == server.huge else size

        if self.command == "PROPFIND":
            cards = range(1, server.cards + 1) if self.headers.get("Depth") == "1" else ()
            self.answer(207, listing(path, cards))
        elif b"sync-collection" in request:
            self.stream(itertools.chain(
                (card_with_data(path, c, sized(c)) for c in range(1, server.cards + 1)),
                ["<d:sync-token>http://example.invalid/sync/1</d:sync-token>"]))
        else:
            asked = [int(n) for n in re.findall(rb"card-(\d+)\.vcf", request)]
            self.stream(card_with_data(path, c, sized(c)) for c in asked
                        if 1 <= c <= server.cards)

    hugecard = many

    def stream(self, parts):
        """A 207 multistatus of parts, sent in chunks as they are made."""
        self.send_response(207)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        head, tail = MULTISTATUS.split("{}")
        pending = [head]
        pending_bytes = len(head)
        for part in parts:
            pending.append(part)
            pending_bytes += len(part)
            if pending_bytes >= CHUNK_BYTES:
                self.chunk("".join(pending).encode())
                pending, pending_bytes = [], 0
        self.chunk(("".join(pending) + tail).encode())
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def chunk(self, data):
        self.wfile.write(f"{len(data):x}\r\n".encode() + data + b"\r\n")

    def changes(self, request, stuck):
        if self.command != "REPORT":
            self.answer(207, address_book(self.path))
            return
        rounds = self.server.count("REPORT")
        if stuck:
            self.answer(207, truncated_changes(self.path, None, "http://example.invalid/sync/1"))
        else:
            token = f"http://example.invalid/sync/{rounds}"
            self.answer(207, truncated_changes(self.path, rounds, token))

    def serve(self):
        length = min(int(self.headers.get("Content-Length") or 0), MAX_REQUEST_BODY)
        request = self.rfile.read(length)
        if not self.server.note(f"{self.command} {self.path}"):
            self.answer(503, b"")
            return
        try:
            getattr(self, self.server.mode)(request)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client gave up: what the tests expect of it

    do_GET = do_PROPFIND = do_REPORT = do_OPTIONS = serve


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, mode, echo, cards, card_bytes):
        super().__init__(("127.0.0.1", 0), Handler)
        self.mode, self.echo = mode, echo
        self.cards, self.card_bytes = (3, 2000) if mode == "hugecard" else (cards, card_bytes)
        self.huge = 2 if mode == "hugecard" else None
        self.generation = 0
        self.requests = []
        self.lock = threading.Lock()
        self.output_lock = threading.Lock()

    def note(self, line):
        """Keeps the request line; False once MAX_REQUESTS have come."""
        with self.lock:
            if len(self.requests) >= MAX_REQUESTS:
                return False
            self.requests.append(line)
        if self.echo:
            self.say(line)
        return True

    def say(self, line):
        """A line on standard output, whole: the requests' threads and the input's share it."""
        with self.output_lock:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    def count(self, method):
        with self.lock:
            return sum(1 for line in self.requests if line.startswith(method + " "))

    @property
    def port(self):
        return self.server_address[1]


def start(mode, echo=False, cards=1000, card_bytes=20000):
    """A server for mode, serving on a thread of its own; stop it with shutdown()."""
    if mode not in MODES:
        raise ValueError(f"no mode {mode}")
    server = Server(mode, echo, cards, card_bytes)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    server = start(sys.argv[1], True, *(int(n) for n in sys.argv[2:4]))
    print(server.port, flush=True)
    done = threading.Event()

    def follow_input():
        for line in sys.stdin:
            command = line.strip()
            if command == "change":
                server.generation += 1
            server.say(f"done {command}")
        done.set()

    threading.Thread(target=follow_input, daemon=True).start()
    done.wait(LIFETIME)
    server.shutdown()


if __name__ == "__main__":
    main()
