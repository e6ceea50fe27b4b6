#!/usr/bin/env python3
"""Writes the waypoint seeds of the fuzz corpus: three waypoints in a row, in every file
version (1 to 9), as the library's writer lays them out. Run from tests/fuzz."""
import os
import struct

WAYPOINTS = [
    dict(pos=(0.0, 0.0, 10.0), flags=0, links=[1], name="", props=[], uid=10),
    dict(pos=(100.0, 0.0, 10.0), flags=4, links=[0, 2], name="middle",
         props=[("paththrough", "Ride:Lift")], uid=11),
    dict(pos=(200.0, 0.0, 10.0), flags=0, links=[1], name="", props=[], uid=12),
]


def packed(v):
    out = bytearray()
    while v >= 0x80:
        out.append(v & 0x7F)
        v >>= 7
    out.append(v | 0x80)
    return bytes(out)


def packed_str(s):
    return packed(len(s)) + s.encode()


def header(version, count):
    box = struct.pack("<6f", -100, -100, 0, 900, 900, 64)
    return struct.pack("<BI", version, count) + b"\0" * (32 + 232) + box


def body(version):
    out = bytearray()
    if version == 9:
        for i, w in enumerate(WAYPOINTS):
            bits = 0x70 | (0x01 if w["flags"] else 0) | (0x02 if w["name"] else 0) \
                | (0x04 if w["props"] else 0)
            out.append(bits)
            out += packed(w["uid"]) + struct.pack("<3f", *w["pos"]) + struct.pack("<3f", 0, 3, 4)
            if w["flags"]:
                out += packed(w["flags"])
            out += struct.pack("<f", 50.0)
            if w["name"]:
                out += packed_str(w["name"])
            if w["props"]:
                out += packed(len(w["props"]))
                for k, v in w["props"]:
                    out += packed_str(k) + packed_str(v)
            out += packed(len(w["links"]))
            for link in w["links"]:
                d = link - i
                out += packed(((d << 1) ^ (d >> 31)) & 0xFFFFFFFF)
        return bytes(out)
    if version >= 5:
        out += struct.pack("<I", 13)
    for w in WAYPOINTS:
        x, y, z = w["pos"]
        out += struct.pack("<3f", x, y, z - 24 if version <= 2 else z)
        out += struct.pack("<Q", w["flags"])
        if version >= 4:
            out += struct.pack("<I", len(w["name"])) + w["name"].encode()
            out.append(len(w["props"]))
            for k, v in w["props"]:
                out += bytes([len(k)]) + k.encode()
                out += b"\0" * 32 if version <= 5 else bytes([len(v)]) + v.encode()
        out.append(len(w["links"]))
        for link in w["links"]:
            out += struct.pack("<II", link, 7)
        if version >= 2:
            out += struct.pack("<4f", 50, 0, 3, 4)
        if version >= 5:
            out += struct.pack("<I", w["uid"])
        if version >= 7:
            out += struct.pack("<I", 0)
    return bytes(out)


os.makedirs("corpus/waypoints", exist_ok=True)
for version in range(1, 10):
    with open("corpus/waypoints/v%d.way" % version, "wb") as f:
        f.write(header(version, len(WAYPOINTS)) + body(version))
