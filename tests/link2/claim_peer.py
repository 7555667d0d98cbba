#!/usr/bin/python3
"""A phone-side peer and a second host that claims to be it, for the desktop program in Sync mode.

  claim_peer.py ADDRESS ROGUE_ADDRESS FOLDER

The phone ("phone.local", ADDRESS) announces a pairing service, writes its pass code to FOLDER/code
and answers the right request with its pairing id; then the rogue ("rogue.local", ROGUE_ADDRESS)
announces a sync service under that same id and, 3 s later, so does the phone. Both listen.
Commands are files in FOLDER, taken (removed) when seen: "rogue-on" and "rogue-off" announce and
withdraw the rogue's service, "phone-on" and "phone-off" the phone's, "done" ends the peer. What happens is written back: "paired",
"phone-connections" (the count of sync connections the phone took, each sent device information),
and "rogue-connected" (the source of a connection that reached the rogue).
"""
import os
import plistlib
import random
import select
import socket
import struct
import sys
import time

from zeroconf import IPVersion, ServiceInfo, Zeroconf
from peer_wire import frame, write_file

ADDRESS, ROGUE, FOLDER = sys.argv[1], sys.argv[2], sys.argv[3]
PAIRING_ID = "766178696c02000000beef"
SYNC = "_snapquil-s2._tcp.local."



def die(msg):
    print("claim peer: " + msg, flush=True)
    sys.exit(1)




def take(name):
    path = os.path.join(FOLDER, name)
    if os.path.exists(path):
        os.remove(path)
        return True
    return False


def listener(address):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, 0))
    s.listen(4)
    return s


def service(stype, name, address, host, port):
    return ServiceInfo(stype, f"{name}.{stype}", addresses=[socket.inet_aton(address)], port=port,
                       server=host)


def pair(zc):
    code = "%04d" % random.randint(1000, 9999)
    sock = listener(ADDRESS)
    zc.register_service(service("_snapquil-r2._tcp.local.", "0200000000beef766178696c", ADDRESS,
                                "phone.local.", sock.getsockname()[1]))
    write_file(FOLDER, "code", code)
    sock.settimeout(60)
    conn, _ = sock.accept()
    conn.settimeout(20)
    data = b""
    while len(data) < 8 or len(data) < 8 + struct.unpack("<I", data[4:8])[0]:
        chunk = conn.recv(65536)
        if not chunk:
            die("pairing connection closed early")
        data += chunk
    if plistlib.loads(data[8:]).get("registerCode") != code:
        die("request with a wrong code")
    conn.sendall(frame(plistlib.dumps({"serverName": "Claimed Phone", "serverService": PAIRING_ID},
                                      fmt=plistlib.FMT_BINARY)))
    write_file(FOLDER, "paired", "1")
    return conn


def main():
    # Two responders, one per claimed host; neither probes, so both keep the same name.
    zc = Zeroconf(interfaces=[ADDRESS], ip_version=IPVersion.V4Only)
    zr = Zeroconf(interfaces=[ADDRESS], ip_version=IPVersion.V4Only)
    try:
        run(zc, zr)
    finally:
        zr.close()
        zc.close()


def run(zc, zr):
    pairing = pair(zc)
    phone_sock, rogue_sock = listener(ADDRESS), listener(ROGUE)
    rogue = service(SYNC, PAIRING_ID, ROGUE, "rogue.local.", rogue_sock.getsockname()[1])
    zr.register_service(rogue, cooperating_responders=True)
    rogue_on = True
    time.sleep(3)
    phone = service(SYNC, PAIRING_ID, ADDRESS, "phone.local.", phone_sock.getsockname()[1])
    zc.register_service(phone, cooperating_responders=True)
    phone_on = True
    phone_conn, count = None, 0
    device = frame(plistlib.dumps({"4": {"localizedModel": "Phone", "name": "Claimed Phone"}},
                                  fmt=plistlib.FMT_BINARY))
    deadline = time.monotonic() + 280
    while time.monotonic() < deadline:
        if take("done"):
            return
        if take("rogue-off") and rogue_on:
            zr.unregister_service(rogue)
            rogue_on = False
        if take("rogue-on") and not rogue_on:
            zr.register_service(rogue, cooperating_responders=True)
            rogue_on = True
        if take("phone-off") and phone_on:
            zc.unregister_service(phone)
            phone_on = False
        if take("phone-on") and not phone_on:
            zc.register_service(phone, cooperating_responders=True)
            phone_on = True
        ready, _, _ = select.select([phone_sock, rogue_sock], [], [], 0.1)
        if rogue_sock in ready:
            conn, peer = rogue_sock.accept()
            write_file(FOLDER, "rogue-connected", peer[0])
            conn.close()
        if phone_sock in ready:
            conn, _ = phone_sock.accept()
            if phone_conn:
                phone_conn.close()
            phone_conn = conn
            phone_conn.sendall(device)
            count += 1
            write_file(FOLDER, "phone-connections", str(count))
    pairing.close()
    die("no 'done' in time")


main()
