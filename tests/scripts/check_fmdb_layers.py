#!/usr/bin/env python3
"""Fails on an include of the fault database's sources that runs upward.

usage: check_fmdb_layers.py FMDB_DIR LAYER...
LAYER is "folder:below,below,..." (folders relative to FMDB_DIR, as the layers of its
CMakeLists.txt give them). A source or header of a layer's folder may include headers of its own
folder and of the folders below it, nothing else of the fault database; every folder that holds a
source or header must be a layer.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"fmdb/(.+)/[^/]+"', re.MULTILINE)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    allowed = {}
    for entry in argv[2:]:
        folder, _, below = entry.partition(":")
        allowed[folder] = {folder} | {b for b in below.split(",") if b}
    problems = []
    for directory, _, files in os.walk(root):
        folder = os.path.relpath(directory, root).replace(os.sep, "/")
        sources = sorted(f for f in files if f.endswith((".h", ".cpp")))
        if not sources:
            continue
        if folder not in allowed:
            problems.append(f"{folder}/: a folder that is no layer of fmdb/CMakeLists.txt")
            continue
        for name in sources:
            with open(os.path.join(directory, name), encoding="utf-8") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                if match.group(1) not in allowed[folder]:
                    line = text.count("\n", 0, match.start()) + 1
                    problems.append(f"{folder}/{name}:{line}: includes fmdb/{match.group(1)}/, "
                                    f"which is not below {folder}/")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layers "
              f"(lowest first: {', '.join(allowed)})")
        return 1
    print(f"fmdb: every include runs downward ({len(allowed)} layers)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
