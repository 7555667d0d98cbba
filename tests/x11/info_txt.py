#!/usr/bin/env python3
"""Reads and edits the settings file "info.txt" by its line layout, for the whole-program tests.

  info_txt.py get FILE FIELD            prints one field: server, servers, sound, clip_check, auto_send,
                                        mode, key_code, arrows, filter or pattern
  info_txt.py servers FILE CURRENT-NAME CURRENT-SERVICE NAME SERVICE [NAME SERVICE ...]
                                        replaces the current and the registered Sync-mode devices
  info_txt.py app FILE [NAME SERVICE]   App mode, with NAME/SERVICE as its current device (none
                                        when left out)
"""
import sys

def parse(lines):
    """The fields and, for the editable parts, where they are: a dict of values plus spans."""
    f = {}
    f["client"] = (lines[0], lines[1])
    f["server"] = (lines[2], lines[3])
    i = 5
    n = int(lines[i]) + 1
    f["servers_span"] = (i, i + 1 + 2 * n)
    f["servers"] = [(lines[i + 1 + 2 * k], lines[i + 2 + 2 * k]) for k in range(n)]
    i += 1 + 2 * n
    i += 1  # version
    f["sound"], _show_list, f["clip_check"], f["auto_send"], _minimize = lines[i:i + 5]
    i += 5 + 2 + 1  # window position, one empty line
    n = int(lines[i]) + 1
    i += 1 + 2 * n
    f["mode"] = lines[i]
    f["mode_at"] = i
    i += 1 + 1 + 7  # mode, clip file flag, seven empty lines
    f["key_code"] = lines[i]
    i += 5 + 5
    n = int(lines[i]) + 1
    i += 1 + 3 * n + 1
    f["arrows"] = lines[i]
    f["filter"] = lines[i + 2]
    f["pattern"] = lines[i + 3]
    return f


def save(path, ending, lines):
    with open(path, "w", encoding="utf-8", newline="") as stream:
        stream.write(ending.join(lines))


def main(argv):
    command, path = argv[1], argv[2]
    with open(path, encoding="utf-8", newline="") as stream:
        text = stream.read()
    ending = "\r\n" if "\r\n" in text else ("\r" if "\r" in text and "\n" not in text else "\n")
    lines = text.split(ending)
    fields = parse(lines)
    if command == "get":
        value = fields[argv[3]]
        if isinstance(value, list):
            value = " ".join(f"{a}/{b}" for a, b in value)
        elif isinstance(value, tuple):
            value = "/".join(value)
        print(value)
        return 0
    if command == "servers":
        pairs = argv[5:]
        start, end = fields["servers_span"]
        lines[start:end] = [str(len(pairs) // 2 - 1)] + pairs
        lines[2], lines[3] = argv[3], argv[4]
        save(path, ending, lines)
        return 0
    if command == "app":
        lines[fields["mode_at"]] = "1"
        lines[0], lines[1] = (argv[3], argv[4]) if len(argv) > 4 else ("", "")
        save(path, ending, lines)
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
