"""What the test peers share: the sync frame around a property list, and files written whole."""
import os
import struct

TAG = b"\x00HTP"


def frame(body):
    return TAG + struct.pack("<I", len(body)) + body


def write_file(folder, name, text):
    """Writes FOLDER/NAME through a temporary file, so a reader never sees half of it."""
    with open(os.path.join(folder, name + ".tmp"), "w") as f:
        f.write(text)
    os.rename(os.path.join(folder, name + ".tmp"), os.path.join(folder, name))
