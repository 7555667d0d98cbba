#!/usr/bin/env python3
"""Reads the program's clip files with Python's struct and plistlib alone, as an independent check
of what the program wrote.

A clip file: version and count (big-endian int32), then count records, newest first. A record of
version 1: its data type (int32), then two counted byte strings (big-endian uint32 length and the
bytes): the type code and the clip's message. The message is "\\0HTP", the length of the rest as a
little-endian uint32, and a binary property list whose key "1" holds the clip with its "items".
Anything that does not fit (a short file, a bad frame, bytes after the last record) fails.

As a script: clip_file.py FILE prints "version count", then one line per clip, newest first:
"type code value", the value as Python's repr of the text or "picture:<byte count>".
As a module: read(path) gives (version, clips), each clip a dict of type, code, text (or None),
picture (bytes or None) and the whole property-list clip as plist.
"""
import plistlib
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n > len(self.data) - self.pos:
            raise ValueError("record runs past the end at byte %d" % self.pos)
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def int32(self):
        return struct.unpack(">i", self.take(4))[0]

    def counted(self):
        return self.take(struct.unpack(">I", self.take(4))[0])


def read(path):
    with open(path, "rb") as f:
        r = Reader(f.read())
    version, count = r.int32(), r.int32()
    if version != 1:
        raise ValueError("version %d" % version)
    clips = []
    for _ in range(count):
        kind = r.int32()
        code = r.counted().decode("ascii")
        raw = r.counted()
        if raw[:4] != b"\0HTP" or struct.unpack("<I", raw[4:8])[0] != len(raw) - 8:
            raise ValueError("clip %d: not a framed message" % len(clips))
        clip = plistlib.loads(raw[8:])["1"]
        item = clip["items"][0]
        clips.append({"type": kind, "code": code, "text": item.get("string"),
                      "picture": item.get("imageData"), "plist": clip})
    if r.pos != len(r.data):
        raise ValueError("%d bytes after the last record" % (len(r.data) - r.pos))
    return version, clips


def main():
    version, clips = read(sys.argv[1])
    print(version, len(clips))
    for c in clips:
        value = repr(c["text"]) if c["text"] is not None else "picture:%d" % len(c["picture"] or b"")
        print(c["type"], c["code"], value)


if __name__ == "__main__":
    main()
