"""shortcut.py LNK: what a Windows shortcut file points at, as one JSON
object: "target" (the local path), "working_dir", "arguments",
"icon_location" and "icon_index" (absent fields are left out). Read as the
shell link format lays it out: a header, an item list, the link info with
the local path, then counted strings."""
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
if data[:4] != b"L\0\0\0":
    sys.exit(f"{sys.argv[1]}: not a shortcut")
flags = struct.unpack_from("<I", data, 0x14)[0]
link = {"icon_index": struct.unpack_from("<i", data, 0x38)[0]}
pos = 0x4C
if flags & 0x01:  # the item list, not read
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
if flags & 0x02:
    size, _, info_flags, _, base = struct.unpack_from("<5I", data, pos)
    if info_flags & 0x01:
        end = data.index(b"\0", pos + base)
        link["target"] = data[pos + base : end].decode("cp1252")
    pos += size
wide = flags & 0x80
for bit, name in enumerate(("name", "relative_path", "working_dir", "arguments", "icon_location"), 2):
    if flags & (1 << bit):
        count = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        width = 2 if wide else 1
        text = data[pos : pos + count * width].decode("utf-16-le" if wide else "cp1252")
        pos += count * width
        # Wine counts the terminating zero as well.
        link[name] = text.rstrip("\0")
link.pop("name", None)
link.pop("relative_path", None)
print(json.dumps(link, ensure_ascii=False))
