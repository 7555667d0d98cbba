#!/usr/bin/env python3
"""Writes the seed corpus of the XML conversion fuzz target into the folder given: XML property
lists of the shapes the sync messages take (clip message of one item or a group, device
information, pairing answer), written by plistlib, plus hand-written variants of the same
documents (unsorted keys, entities, CDATA, a document type, empty values)."""
import base64
import datetime
import os
import plistlib
import struct
import sys
import zlib


def png(w, h):
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\x1e\x64\xc8" * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def clip(items, title="Memo", oid="0F30F517-9A39-58A3-A861-8A7D82803971"):
    return {"1": {"title": title, "oid": oid, "creationDate": datetime.datetime(2012, 6, 1, 12, 0, 0),
                  "items": items}}


def main(out):
    os.makedirs(out, exist_ok=True)
    picture = png(3, 2)
    text = {"string": "hello", "createdBy": 2, "oid": "A"}
    lists = {
        "clip_text": clip([text]),
        "clip_picture": clip([{"imageData": picture, "string": "photo.png", "createdBy": 2}], title=""),
        "group": clip([text, {"imageData": picture, "createdBy": 2}, {"string": "three\nlines\r\n", "createdBy": 2}]),
        "clip_short_oid": clip([{"string": "Gr\u00fc\u00dfe \u65e5\u672c"}], oid="x"),
        "clip_no_items": clip([]),
        "device": {"4": {"localizedModel": "Phone", "name": "Kitchen"}},
        "server": {"serverName": "Desk", "serverService": "766178696c0242ac110002"},
        "types": {"1": {"a": [1, 2.5, True, False, b"\x00\x01", "s", datetime.datetime(2001, 1, 1)]}},
    }
    for name, value in lists.items():
        with open(os.path.join(out, name + ".xml"), "wb") as f:
            f.write(plistlib.dumps(value, fmt=plistlib.FMT_XML))
    b64 = base64.b64encode(picture).decode()
    head = '<?xml version="1.0" encoding="UTF-8"?>\n'
    doctype = '<!DOCTYPE plist PUBLIC "-//Example//DTD PLIST 1.0//EN" "http://example.invalid/plist.dtd">\n'
    hand = {
        "unsorted": head + '<plist version="1.0"><dict><key>1</key><dict><key>items</key><array><dict>'
                    '<key>createdBy</key><integer>2</integer><key>string</key><string>A &amp; B</string></dict>'
                    '</array><key>title</key><string><![CDATA[<t>]]></string><key>creationDate</key>'
                    '<date>2012-06-01T12:00:00Z</date><key>oid</key><string>K&#252;che</string></dict></dict></plist>',
        "wrapped_base64": head + doctype + '<plist version="1.0"><dict><key>1</key><dict><key>creationDate</key>'
                          '<date>bad date</date><key>items</key><array><dict><key>imageData</key><data>\n\t'
                          + "\n\t".join(b64[i:i + 20] for i in range(0, len(b64), 20)) +
                          '\n\t</data></dict></array><key>oid</key><string/><key>title</key><string/></dict>'
                          '</dict></plist>',
        "device_empty": head + '<plist><dict><key>4</key><dict><key>name</key><string/><key>localizedModel</key>'
                        '<string> P </string></dict></dict></plist>',
    }
    for name, text in hand.items():
        with open(os.path.join(out, name + ".xml"), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
