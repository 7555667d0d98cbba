#!/usr/bin/python3
"""A DNS-SD peer that is not avahi, for tests run inside a test host.

  zeroconf_peer.py publish NAME TYPE PORT ADDRESS [KEY=VALUE...]   serves until killed
  zeroconf_peer.py browse TYPE NAME SECONDS      prints "host address port key=value..." once found
"""
import signal
import socket
import sys
import time

from zeroconf import IPVersion, ServiceBrowser, ServiceInfo, Zeroconf


def full_type(t):
    return t if t.endswith(".local.") else t + ".local."


def publish(name, stype, port, address, pairs):
    stype = full_type(stype)
    props = dict(p.split("=", 1) for p in pairs)
    info = ServiceInfo(stype, f"{name}.{stype}", addresses=[socket.inet_aton(address)],
                       port=int(port), properties=props, server=f"zc-{name}.local.")
    zc = Zeroconf(interfaces=[address], ip_version=IPVersion.V4Only)
    zc.register_service(info)
    print("published", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            time.sleep(1)
    finally:
        zc.unregister_service(info)
        zc.close()


def browse(stype, name, seconds):
    stype = full_type(stype)
    zc = Zeroconf(ip_version=IPVersion.V4Only)
    found = []

    class Listener:
        def add_service(self, zc_, type_, name_):
            if name_ == f"{name}.{stype}":
                found.append(name_)

        def update_service(self, *_):
            pass

        def remove_service(self, *_):
            pass

    ServiceBrowser(zc, stype, Listener())
    deadline = time.monotonic() + float(seconds)
    try:
        while time.monotonic() < deadline:
            if found:
                info = zc.get_service_info(stype, found[0], timeout=3000)
                if info and info.addresses:
                    txt = " ".join(f"{k.decode()}={(v or b'').decode()}"
                                   for k, v in sorted(info.properties.items()))
                    print(info.server, socket.inet_ntoa(info.addresses[0]), info.port, txt)
                    return 0
            time.sleep(0.2)
        return 1
    finally:
        zc.close()


if __name__ == "__main__":
    if len(sys.argv) >= 6 and sys.argv[1] == "publish":
        publish(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:])
    elif len(sys.argv) == 5 and sys.argv[1] == "browse":
        sys.exit(browse(sys.argv[2], sys.argv[3], sys.argv[4]))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
