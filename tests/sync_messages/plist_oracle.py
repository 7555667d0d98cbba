"""Reads every frame in a folder with Python's plistlib and compares it with the content the
test meant to write (case_N.bin beside case_N.json). Prints one line per mismatch."""
import datetime
import hashlib
import json
import pathlib
import plistlib
import re
import struct
import sys

OID = re.compile(r"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
REF = datetime.datetime(2001, 1, 1)


def compare(path, actual, expected, oids, now, problems):
    if isinstance(expected, dict) and "$data_sha256" in expected:
        if not isinstance(actual, bytes):
            problems.append(f"{path}: not data: {type(actual).__name__}")
        elif len(actual) != expected["len"] or hashlib.sha256(actual).hexdigest() != expected["$data_sha256"]:
            problems.append(f"{path}: data differs (length {len(actual)}, wanted {expected['len']})")
    elif isinstance(expected, dict) and "$oid" in expected:
        if not isinstance(actual, str) or not OID.match(actual):
            problems.append(f"{path}: not an identifier: {actual!r}")
        else:
            oids.setdefault(expected["$oid"], set()).add(actual)
    elif isinstance(expected, dict) and "$date" in expected:
        if not isinstance(actual, datetime.datetime):
            problems.append(f"{path}: not a date: {actual!r}")
        elif abs((actual - REF).total_seconds() - now) > 120:
            problems.append(f"{path}: date {actual} is not the time of building")
    elif isinstance(expected, dict):
        if not isinstance(actual, dict) or sorted(actual) != sorted(expected):
            problems.append(f"{path}: keys {sorted(actual) if isinstance(actual, dict) else actual!r} != {sorted(expected)}")
            return
        for k in expected:
            compare(f"{path}/{k}", actual[k], expected[k], oids, now, problems)
    elif isinstance(expected, list):
        if not isinstance(actual, list) or len(actual) != len(expected):
            problems.append(f"{path}: list of {len(actual) if isinstance(actual, list) else actual!r}, wanted {len(expected)}")
            return
        for i, (a, e) in enumerate(zip(actual, expected)):
            compare(f"{path}[{i}]", a, e, oids, now, problems)
    elif type(actual) is not type(expected) or actual != expected:
        shown = actual if not isinstance(actual, str) or len(actual) < 80 else actual[:40] + "..."
        problems.append(f"{path}: {shown!r} differs")


def main(folder, now):
    problems = []
    cases = sorted(pathlib.Path(folder).glob("case_*.json"))
    for js in cases:
        frame = js.with_suffix(".bin").read_bytes()
        name = js.stem
        if frame[1:4] != b"HTP" or struct.unpack("<I", frame[4:8])[0] != len(frame) - 8:
            problems.append(f"{name}: bad frame header")
            continue
        try:
            tree = plistlib.loads(frame[8:], fmt=plistlib.FMT_BINARY)
        except Exception as e:  # any refusal is a mismatch
            problems.append(f"{name}: plistlib refused it: {e}")
            continue
        oids = {}
        compare(name, tree, json.loads(js.read_text(encoding="utf-8")), oids, now, problems)
        # Identifiers with one label are one object's value; different labels differ.
        seen = {}
        for label, values in oids.items():
            if len(values) != 1:
                problems.append(f"{name}: identifier {label} has {len(values)} values")
            for v in values:
                if v in seen and seen[v] != label:
                    problems.append(f"{name}: identifiers {label} and {seen[v]} are equal")
                seen[v] = label
    print(f"checked {len(cases)}")
    for p in problems:
        print("MISMATCH", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], float(sys.argv[2])))
