#!/usr/bin/env python3
"""Prints each y_*.json file of a folder in a canonical form, one per line:
name, a tab, then the value written so that every difference of kind, number
bits, string bytes or key set shows. A top-level value that is not an object
or array is wrapped in a one-element array, as the loaders need."""
import json
import os
import struct
import sys


def canon(value):
    if value is None:
        return "n"
    if value is True:
        return "t"
    if value is False:
        return "f"
    if isinstance(value, int):
        return "i" + str(value)
    if isinstance(value, float):
        return "d%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]
    if isinstance(value, str):
        return "s" + value.encode("utf-8", "surrogatepass").hex()
    if isinstance(value, list):
        return "[" + ",".join(canon(v) for v in value) + "]"
    items = sorted((k.encode("utf-8", "surrogatepass"), v) for k, v in value.items())
    return "{" + ",".join(k.hex() + ":" + canon(v) for k, v in items) + "}"


def main(folder):
    for name in sorted(os.listdir(folder)):
        if not name.startswith("y_"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            value = json.loads(f.read())
        if not isinstance(value, (dict, list)):
            value = [value]
        print(name + "\t" + canon(value))


if __name__ == "__main__":
    main(sys.argv[1])
