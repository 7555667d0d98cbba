#!/usr/bin/python3
"""Property-list fixtures and the answers Python's plistlib gives for them.

  plist_oracle.py cases DIR     writes DIR/NNN.bplist (binary lists made by plistlib) with their
                                answers in DIR/NNN.answers, and DIR/NNN.xml (the same tree as
                                XML, where it has an XML form)
  plist_oracle.py answer FILE.. writes FILE.answers for lists made elsewhere

An answers file holds one query per line, fields separated by tabs, texts in hex:
  G key kind expected         GetKeyValue(key); kind t (bytes) or f (float.hex of a real)
  C key count                 CountItems(key)
  N key n 0|1                 NthItem(key, n) is nil (0) or a node (1)
  S key n subkey kind exp     GetKeyValue(key, n, subkey)
  V key kind value            a value some node with that key holds (each once)
  M key count                 the most children a node with that key has (-1: no such node)
The queries are answered over plistlib.loads' result: a top node holding the root dictionary's
entries, array elements keyed "item 1", "item 2", ...; the first match depth first wins, a nested
search that finds only empty text lets the search go on, letter case is ignored.
"""
import datetime
import plistlib
import random
import sys

MASK64 = (1 << 64) - 1


class Node:
    def __init__(self, key, obj):
        self.key = key
        self.children = []
        self.value = ("t", b"")
        if isinstance(obj, dict):
            self.children = [Node(k, v) for k, v in obj.items()]
        elif isinstance(obj, list):
            self.children = [Node("item %d" % (j + 1), v) for j, v in enumerate(obj)]
        else:
            self.value = scalar_text(obj)


def scalar_text(v):
    if isinstance(v, bool):
        return ("t", b"True" if v else b"False")
    if isinstance(v, int):
        return ("t", str(v & MASK64).encode())
    if isinstance(v, float):
        return ("f", v)
    if isinstance(v, str):
        return ("t", v.encode("utf-8"))
    if isinstance(v, bytes):
        return ("t", v)
    if isinstance(v, datetime.datetime):
        text = "%04d-%02d-%02d %02d:%02d:%02d" % (v.year, v.month, v.day, v.hour, v.minute, v.second)
        return ("t", text.encode())
    if isinstance(v, plistlib.UID):
        n = v.data
        size = 1 if n < 1 << 8 else 2 if n < 1 << 16 else 4 if n < 1 << 32 else 8
        return ("t", n.to_bytes(size, "big"))
    raise TypeError(type(v))


def empty(val):
    return val == ("t", b"")


def matches(node_key, key):
    return node_key.casefold() == key.casefold()


def get_key_value(nodes, key):
    for nd in nodes:
        if matches(nd.key, key):
            return nd.value
        if nd.children:
            r = get_key_value(nd.children, key)
            if not empty(r):
                return r
    return ("t", b"")


def count_items(nodes, key):
    for nd in nodes:
        if matches(nd.key, key):
            return len(nd.children)
        if nd.children:
            r = count_items(nd.children, key)
            if r != -1:
                return r
    return -1


def nth_item(nodes, key, n):
    for nd in nodes:
        if matches(nd.key, key):
            return nd.children[n - 1] if 1 <= n <= len(nd.children) else None
        if nd.children:
            r = nth_item(nd.children, key, n)
            if r is not None:
                return r
    return None


def hx(s):
    return s.encode("utf-8").hex()


def val_fields(val):
    kind, v = val
    return [kind, v.hex() if kind == "t" else float.hex(v)]


def all_keys(nodes, out):
    for nd in nodes:
        out.append(nd.key)
        all_keys(nd.children, out)


def all_nodes(nodes, out):
    for nd in nodes:
        out.append(nd)
        all_nodes(nd.children, out)


def answers(tree):
    top = [Node("", tree)] if isinstance(tree, dict) else []
    keys = []
    all_keys(top, keys)
    asked = []
    for k in keys + [k.upper() for k in keys] + ["", "absent", "item 99"]:
        if k not in asked:
            asked.append(k)
    lines = []
    nodes = []
    all_nodes(top, nodes)
    for k in asked:
        same = [nd for nd in nodes if matches(nd.key, k)]
        for val in {nd.value: None for nd in same if not empty(nd.value)}:
            lines.append(["V", hx(k)] + val_fields(val))
        lines.append(["M", hx(k), str(max([len(nd.children) for nd in same], default=-1))])
        lines.append(["G", hx(k)] + val_fields(get_key_value(top, k)))
        lines.append(["C", hx(k), str(count_items(top, k))])
        count = count_items(top, k)
        for n in sorted({-1, 0, 1, 2, count, count + 1}):
            item = nth_item(top, k, n)
            lines.append(["N", hx(k), str(n), "1" if item is not None else "0"])
            if item is None:
                continue
            subs = []
            all_keys(item.children, subs)
            for sk in subs[:6] + ["absent"]:
                lines.append(["S", hx(k), str(n), hx(sk)] +
                             val_fields(get_key_value(item.children, sk)))
    return "".join("\t".join(l) + "\n" for l in lines)


# ---- trees ----

KEYS = ["title", "oid", "items", "creationDate", "string", "imageData", "createdBy", "Name",
        "clé", "ключ", "日本語", "x", "k" * 20, "serverName", "registerCode"]

def scalar(rng):
    choice = rng.randrange(12)
    if choice == 0:
        return rng.choice(["", "a", "hello", "x" * 14, "y" * 15, "z" * 300, "1", "True"])
    if choice == 1:
        return rng.choice(["é", "Grüße", "日本語テキスト", "😀", "mixed ascii and ü" * 3, "\u3042" * 20])
    if choice == 2:
        return rng.choice([b"", b"\x00", bytes(range(15)), bytes(300), b"bplist00"])
    if choice == 3:
        return rng.choice([0, 1, 2, 255, 256, 65535, 65536, (1 << 32) - 1, 1 << 32,
                           (1 << 63) - 1, -1, -(1 << 63), MASK64])
    if choice == 4:
        return rng.choice([0.0, 1.5, -2.25, 1e300, 3.14159, 1e-300, float("inf")])
    if choice == 5:
        return rng.choice([True, False])
    if choice == 6:
        return rng.choice([datetime.datetime(2001, 1, 1), datetime.datetime(2012, 6, 1, 12),
                           datetime.datetime(1999, 12, 31, 23, 59, 59),
                           datetime.datetime(2024, 2, 29, 7, 8, 9, 250000),
                           datetime.datetime(1904, 1, 1), datetime.datetime(2100, 3, 1)])
    if choice == 7:
        return plistlib.UID(rng.choice([0, 5, 300, 70000]))
    return rng.choice([True, 1, "1", "", 2, "x"])  # values that collide when shared


def tree(rng, depth):
    kind = rng.randrange(10)
    if depth <= 0 or kind < 5:
        return scalar(rng)
    n = rng.choice([0, 1, 2, 3, 5, 15, 16])
    if kind < 8:
        return {rng.choice(KEYS): tree(rng, depth - 1) for _ in range(n)}
    return [tree(rng, depth - 1) for _ in range(n)]


def clip_message(texts):
    oid = "0F30F517-9A39-58A3-A861-8A7D82803971"
    items = [{"string": t, "createdBy": 2, "oid": oid} for t in texts]
    return {"1": {"title": texts[0] if texts else "", "oid": oid, "items": items,
                  "creationDate": datetime.datetime(2012, 6, 1, 12)}}


FIXED = [
    {},
    {"a": "x", "b": 5},
    clip_message(["first"]),
    clip_message(["", "second", "third"]),
    {"a": 1, "b": 1, "c": True},          # a shared 1 before a new true
    {"a": "1", "b": "1", "c": True},
    {"d1": {"a": 1}, "d2": {"a": True}},  # shared keys, then a new boolean
    {"t": True, "x": {"p": True, "q": False}, "y": [True, False, True]},
    {"a": "", "b": "", "c": "after"},     # a shared empty text
    {"": 1, "x": 2},                      # an empty key
    {"a": "a", "k": {"a": "k"}},          # a key and a value sharing one object
    {"big": bytes(range(256)) * 40, "after": "y"},
    {"deep": {"deeper": {"deepest": [[["inner"]]]}}, "after": "z"},
    ["root", "is", "an", "array"],
    {"k%d" % i: i for i in range(20)},
    {"list": list(range(40))},
]


def write_cases(outdir):
    rng = random.Random(20120601)
    cases = list(FIXED)
    while len(cases) < 400:
        t = {rng.choice(KEYS): tree(rng, 4) for _ in range(rng.choice([1, 2, 4, 8]))}
        cases.append(t)
    written = 0
    for t in cases:
        data = plistlib.dumps(t, fmt=plistlib.FMT_BINARY, sort_keys=False)
        if data[-25] != 1:  # the reader takes one-byte object references only
            continue
        name = "%s/%03d" % (outdir, written)
        with open(name + ".bplist", "wb") as f:
            f.write(data)
        with open(name + ".answers", "w") as f:
            f.write(answers(plistlib.loads(data)))
        try:
            xml = plistlib.dumps(t, fmt=plistlib.FMT_XML, sort_keys=False)
        except TypeError:  # UIDs have no XML form
            xml = None
        if xml is not None:
            with open(name + ".xml", "wb") as f:
                f.write(xml)
        written += 1


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "cases":
        write_cases(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "answer":
        for name in sys.argv[2:]:
            with open(name, "rb") as f:
                t = plistlib.loads(f.read())
            with open(name + ".answers", "w") as f:
                f.write(answers(t))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
