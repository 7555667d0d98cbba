#!/usr/bin/python3
"""A phone-side peer speaking the sync and pairing protocol, for the desktop program in Sync mode.

It plays the App side: announces a pairing service, shows (writes) a pass code, answers a right
request with its name and pairing id, announces the sync service, accepts the sync connection from
the address of the desktop's presence service, then exchanges clips:

  phone_peer.py ADDRESS FOLDER

FOLDER receives "code" (the pass code), "sent" once the phone's clips are sent, and the file
"desktop" is waited for: its text is the clip the desktop is expected to send next. Then the
phone sends garbage, a frame cut short and a 4 GB length, each time taking the connection the
desktop makes again, sends one more clip over the last one and writes "faults"; it ends when the
file "done" appears.
Exit 0 when all went as expected; any surprise ends with a message and exit 1.
"""
import datetime
import os
import plistlib
import random
import select
import socket
import struct
import sys
import time
import uuid

from zeroconf import IPVersion, ServiceBrowser, ServiceInfo, Zeroconf
from peer_wire import TAG, frame, write_file

ADDRESS, FOLDER = sys.argv[1], sys.argv[2]
PAIRING_ID = "766178696c02000000cafe"
# The name the phone gives itself in its answer (a third argument replaces it).
NAME = sys.argv[3] if len(sys.argv) > 3 else "Test Phone"



def die(msg):
    print("phone: " + msg, flush=True)
    sys.exit(1)



def read_frame(conn, deadline):
    """One whole frame (header and list) from the stream, or None at the deadline."""
    buf = b""
    need = 8
    while len(buf) < need:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        r, _, _ = select.select([conn], [], [], left)
        if not r:
            return None
        chunk = conn.recv(need - len(buf))
        if not chunk:
            die("connection closed by the desktop")
        buf += chunk
        if len(buf) == 8 and need == 8:
            if buf[:4] != TAG:
                die("frame without the tag: %r" % buf)
            need = 8 + struct.unpack("<I", buf[4:8])[0]
    return buf



def announce(zc, stype, name, port):
    info = ServiceInfo(stype, f"{name}.{stype}", addresses=[socket.inet_aton(ADDRESS)], port=port,
                       server="phone.local.")
    zc.register_service(info)
    return info


def listener():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((ADDRESS, 0))
    s.listen(4)
    return s, s.getsockname()[1]


def clip_message(items, title=""):
    """items: ("string", text) or ("imageData", bytes); one item is a clip, more a group."""
    oid = str(uuid.uuid4()).upper()
    entries = [{k: v, "createdBy": 2 if k == "string" else 1, "oid": str(uuid.uuid4()).upper()}
               for k, v in items]
    if len(entries) == 1:
        entries[0]["oid"] = oid
    root = {"1": {"title": title, "oid": oid, "items": entries,
                  "creationDate": datetime.datetime.now().replace(microsecond=0)}}
    return root


def accept_again(sync_sock, addr):
    """The desktop connects again by itself after a broken connection."""
    sync_sock.settimeout(40)
    conn, peer = sync_sock.accept()
    if peer[0] != addr:
        die("sync connection from %s" % peer[0])
    return conn


def closed_by_desktop(conn, secs):
    conn.settimeout(secs)
    try:
        while True:
            if not conn.recv(65536):
                return True
    except socket.timeout:
        return False
    except OSError:
        return True


def faults(sync_sock, conn, addr):
    """Garbage, a frame cut short by a closed connection and a 4 GB length; then a clip that must
    still arrive over the connection the desktop makes again."""
    conn.sendall(bytes(random.randrange(256) for _ in range(8192)).replace(b"HTP", b"htp"))
    body = plistlib.dumps(clip_message([("string", "cut short")]), fmt=plistlib.FMT_BINARY)
    conn.sendall(frame(body)[: len(body) // 2])
    conn.close()
    conn = accept_again(sync_sock, addr)
    conn.sendall(TAG + struct.pack("<I", 0xFFFFFFFF) + b"bplist00" + b"\x00" * 4096)
    if not closed_by_desktop(conn, 10):
        die("a 4 GB length left the connection open")
    conn.close()
    conn = accept_again(sync_sock, addr)
    conn.sendall(frame(plistlib.dumps(clip_message([("string", "back after faults")]), fmt=plistlib.FMT_BINARY)))
    write_file(FOLDER, "faults", "1")
    # Held open until the test has looked.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and not os.path.exists(os.path.join(FOLDER, "done")):
        time.sleep(0.1)
    conn.close()


def main():
    zc = Zeroconf(interfaces=[ADDRESS], ip_version=IPVersion.V4Only)
    try:
        run(zc)
    finally:
        zc.close()


def run(zc):
    # Pairing: a fresh code, the pairing service, one request with the right code.
    code = "%04d" % random.randint(1000, 9999)
    pair_sock, pair_port = listener()
    announce(zc, "_snapquil-r2._tcp.local.", "0200000000cafe766178696c", pair_port)
    write_file(FOLDER, "code", code)
    pair_sock.settimeout(60)
    conn, _ = pair_sock.accept()
    request = read_frame(conn, time.monotonic() + 20)
    if request is None:
        die("no pairing request")
    req = plistlib.loads(request[8:])
    if req.get("registerCode") != code:
        die("request with code %r" % req.get("registerCode"))
    if not req.get("clientName") or len(req.get("clientService", "")) != 36:
        die("request without name or identifier: %r" % req)
    answer = plistlib.dumps({"serverName": NAME, "serverService": PAIRING_ID}, fmt=plistlib.FMT_BINARY)
    conn.sendall(frame(answer))

    # The desktop announces its presence under our pairing id; only its address may connect.
    seen = {}

    class Presence:
        def add_service(self, zc_, type_, name_):
            if name_.startswith(PAIRING_ID + "."):
                info = zc_.get_service_info(type_, name_, timeout=3000)
                if info and info.addresses:
                    seen["addr"] = socket.inet_ntoa(info.addresses[0])

        def update_service(self, *_):
            pass

        def remove_service(self, *_):
            pass

    ServiceBrowser(zc, "_snapquil-c2._tcp.local.", Presence())
    sync_sock, sync_port = listener()
    announce(zc, "_snapquil-s2._tcp.local.", PAIRING_ID, sync_port)
    deadline = time.monotonic() + 40
    while "addr" not in seen and time.monotonic() < deadline:
        time.sleep(0.1)
    if "addr" not in seen:
        die("the desktop's presence service never appeared")
    sync_sock.settimeout(40)
    sconn, peer = sync_sock.accept()
    if peer[0] != seen["addr"]:
        die("sync connection from %s, presence at %s" % (peer[0], seen["addr"]))

    # Clips to the desktop: a text, an XML text, a group of three, and device information, which
    # is the one message the desktop answers.
    png = open(os.path.join(FOLDER, "pic.png"), "rb").read()
    sent_texts = ["hello from the phone", "xml from the phone"]
    sconn.sendall(frame(plistlib.dumps(clip_message([("string", sent_texts[0])]), fmt=plistlib.FMT_BINARY)))
    xml = plistlib.dumps(clip_message([("string", sent_texts[1])]), fmt=plistlib.FMT_XML)
    sconn.sendall(frame(xml))
    group = clip_message([("string", "group one"), ("imageData", png), ("string", "group three")], "a group")
    sconn.sendall(frame(plistlib.dumps(group, fmt=plistlib.FMT_BINARY)))
    device = {"4": {"localizedModel": "Phone", "name": NAME}}
    sconn.sendall(frame(plistlib.dumps(device, fmt=plistlib.FMT_BINARY)))
    write_file(FOLDER, "sent", "1")

    # What comes back: the device information once, then the desktop's clip; none of ours.
    echoed = False
    expected = None
    received = []
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if expected is None and os.path.exists(os.path.join(FOLDER, "desktop")):
            expected = open(os.path.join(FOLDER, "desktop")).read()
        if expected is not None and [expected] in received:
            if not echoed:
                die("device information was not answered")
            write_file(FOLDER, "received", expected)
            faults(sync_sock, sconn, seen["addr"])
            return
        got = read_frame(sconn, min(deadline, time.monotonic() + 0.5))
        if got is None:
            continue
        msg = plistlib.loads(got[8:])
        if "4" in msg:
            if msg != device or echoed:
                die("device information came back as %r" % msg)
            echoed = True
            continue
        items = msg["1"]["items"]
        texts = [i.get("string") for i in items]
        if any(t in sent_texts or t in ("group one", "group three") for t in texts):
            die("a clip of ours was sent back: %r" % texts)
        if len(msg["1"]["oid"]) != 36 or items[0]["oid"] != msg["1"]["oid"]:
            die("clip identifiers: %r" % msg)
        received.append(texts)
    die("the desktop's clip never came (expected %r, echo %s)" % (expected, echoed))


main()
