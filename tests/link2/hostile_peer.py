#!/usr/bin/python3
"""Hostile peers for the desktop program's pairing and sync channels.

  hostile_peer.py pairing ADDRESS PORT SECONDS STATEFILE   garbage, a truncated frame, a 4 GB
      length, then wrong pass codes for SECONDS (never the code STATEFILE shows)
  hostile_peer.py sync ADDRESS PORT       garbage, a truncated frame, a 4 GB length, one
      connection each
  hostile_peer.py stranger ADDRESS PORT BIND   connects from address BIND; must be shut out

Prints one line of counts; exit 1 when the program behaved in a way a peer could exploit.
"""
import errno
import plistlib
import random
import socket
import struct
import sys
import time
from peer_wire import TAG, frame




def connect(addr, port, bind=None, timeout=5):
    s = socket.socket()
    s.settimeout(timeout)
    if bind:
        s.bind((bind, 0))
    s.connect((addr, port))
    return s


def connect_soon(addr, port, secs=15):
    """Connects once the program listens again (it may take a link-check pass after a fault)."""
    deadline = time.monotonic() + secs
    while True:
        try:
            return connect(addr, port)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def closed_by_peer(s, secs):
    """True when the program ends the connection within secs (anything it sends is read past)."""
    s.settimeout(secs)
    try:
        while True:
            if not s.recv(65536):
                return True
    except socket.timeout:
        return False
    except OSError as e:
        return e.errno in (errno.ECONNRESET, errno.EPIPE)


def send_quietly(s, data):
    try:
        s.sendall(data)
    except OSError:
        pass


def malformed(addr, port):
    """Garbage, a truncated frame and a 4 GB length, each on a connection of its own."""
    s = connect_soon(addr, port)
    send_quietly(s, bytes(random.randrange(256) for _ in range(4096)) + b"HTP garbage\x00HT")
    s.close()
    time.sleep(0.5)
    s = connect_soon(addr, port)
    body = plistlib.dumps({"1": {"items": [{"string": "cut short"}]}}, fmt=plistlib.FMT_BINARY)
    send_quietly(s, frame(body)[: len(body) // 2])
    s.close()
    time.sleep(0.5)
    s = connect_soon(addr, port)
    send_quietly(s, TAG + struct.pack("<I", 0xFFFFFFFF) + b"bplist00" + b"\x00" * 1024)
    if not closed_by_peer(s, 10):
        print("a 4 GB length left the connection open")
        sys.exit(1)
    s.close()


def code_shown(statefile):
    try:
        for line in open(statefile):
            if line.startswith("passcode "):
                return line.split()[1]
    except OSError:
        pass
    return ""


def wrong_codes(addr, port, seconds, statefile):
    tried = connections = refused = answered = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            s = connect(addr, port, timeout=2)
        except OSError:
            refused += 1
            time.sleep(0.1)
            continue
        connections += 1
        try:
            for _ in range(50):
                code = "%04d" % random.randint(1000, 9999)
                if code == code_shown(statefile):
                    continue
                req = {"registerCode": code, "clientService": "00000000-0000-0000-0000-000000000000",
                       "clientName": "guesser\r\nwith\x07controls"}
                s.sendall(frame(plistlib.dumps(req, fmt=plistlib.FMT_BINARY)))
                tried += 1
                s.settimeout(0.3)
                try:
                    if s.recv(65536):
                        answered += 1
                    else:
                        break
                except socket.timeout:
                    pass
        except OSError:
            pass
        s.close()
    print("tried %d codes on %d connections, %d refused, %d answered" % (tried, connections, refused, answered))
    if answered:
        sys.exit(1)
    return tried, connections


def main():
    mode, addr, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if mode == "pairing":
        malformed(addr, port)
        time.sleep(1)
        tried, connections = wrong_codes(addr, port, float(sys.argv[4]), sys.argv[5])
        # A few codes per connection: the program closes the connection, not the guesser.
        if connections == 0 or tried > 5 * connections:
            print("the program let one connection try %d codes" % tried)
            sys.exit(1)
    elif mode == "sync":
        malformed(addr, port)
        print("sent garbage, a truncated frame and a 4 GB length")
    elif mode == "stranger":
        s = connect(addr, port, bind=sys.argv[4])
        s.sendall(frame(plistlib.dumps({"1": {"items": [{"string": "from a stranger"}]}}, fmt=plistlib.FMT_BINARY)))
        if not closed_by_peer(s, 10):
            print("a stranger's connection was kept")
            sys.exit(1)
        print("stranger shut out")


main()
