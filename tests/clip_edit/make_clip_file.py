#!/usr/bin/env python3
"""Writes a clip file of text clips with Python's struct and plistlib alone, as the program's own
files are laid out (see tests/support/clip_file.py): make_clip_file.py FILE PREFIX COUNT gives the
clips "PREFIX0" (newest) to "PREFIX<COUNT-1>"."""
import datetime
import plistlib
import struct
import sys
import uuid


def message(text):
    oid = str(uuid.uuid4()).upper()
    root = {"1": {"title": "", "oid": oid, "creationDate": datetime.datetime(2026, 12, 1, 8, 0, 0),
                  "items": [{"string": text, "createdBy": 2, "oid": oid}]}}
    body = plistlib.dumps(root, fmt=plistlib.FMT_BINARY)
    return b"\0HTP" + struct.pack("<I", len(body)) + body


def counted(b):
    return struct.pack(">I", len(b)) + b


def main():
    path, prefix, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    out = struct.pack(">ii", 1, count)
    for i in range(count):
        out += struct.pack(">i", 0) + counted(b"TEXT") + counted(message("%s%d" % (prefix, i)))
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
