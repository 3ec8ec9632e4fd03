#!/usr/bin/env python3
"""Writes a zip archive for the bundle import tests from a JSON request on
standard input:

{"path": "out.kwzip",
 "entries": [{"name": "a.ckw", "text": "...", "b64": "...",
              "stored": false, "declared_size": 1024, "crc": 1}]}

Entries are deflated unless "stored". "declared_size" and "crc" overwrite
what the local and central headers state, to make entries that lie about
their content. Names are written as given, so "../x" and "/x" stay.
"""
import base64
import json
import struct
import sys
import zipfile


def main():
    request = json.load(sys.stdin)
    path = request["path"]
    entries = request.get("entries", [])
    with zipfile.ZipFile(path, "w") as archive:
        for entry in entries:
            if "b64" in entry:
                data = base64.b64decode(entry["b64"])
            else:
                data = entry.get("text", "").encode("utf-8")
            info = zipfile.ZipInfo(entry["name"], date_time=(2026, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_STORED if entry.get("stored") else zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    patches = {e["name"]: e for e in entries if "declared_size" in e or "crc" in e}
    if not patches:
        return
    with open(path, "r+b") as f:
        blob = bytearray(f.read())
        with zipfile.ZipFile(path) as archive:
            infos = {i.filename: i for i in archive.infolist()}
        for name, entry in patches.items():
            local = infos[name].header_offset
            if "crc" in entry:
                struct.pack_into("<I", blob, local + 14, entry["crc"])
            if "declared_size" in entry:
                struct.pack_into("<I", blob, local + 22, entry["declared_size"])
        pos = blob.find(b"PK\x01\x02")
        while pos >= 0:
            name_len, extra_len, comment_len = struct.unpack_from("<HHH", blob, pos + 28)
            name = bytes(blob[pos + 46:pos + 46 + name_len]).decode("utf-8")
            entry = patches.get(name)
            if entry:
                if "crc" in entry:
                    struct.pack_into("<I", blob, pos + 16, entry["crc"])
                if "declared_size" in entry:
                    struct.pack_into("<I", blob, pos + 24, entry["declared_size"])
            nxt = pos + 46 + name_len + extra_len + comment_len
            pos = blob.find(b"PK\x01\x02", nxt)
            if pos != nxt:
                break
        f.seek(0)
        f.write(blob)


if __name__ == "__main__":
    main()
