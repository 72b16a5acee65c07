#!/usr/bin/env python3
"""Checks the shape of the interface code from its #include lines.

  * shared-kit: nothing in src/ui/ includes a header of src/panels/, src/shell/ or any views/
    folder: the shared controls sit below every window that uses them;
  * one-way: no two interface folders (ui, panels, shell and each subsystem's views/) include
    each other both ways.

usage: interface_includes.py <source dir> shared-kit|one-way
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder(path):
    """The interface folder a path inside src/ belongs to, or None for core code."""
    parts = path.split("/")
    if parts[0] in ("ui", "panels", "shell"):
        return parts[0]
    if len(parts) > 2 and parts[1] == "views":
        return parts[0] + "/views"
    return None


def includes(src):
    """(including file, included header) for every project header an interface file includes."""
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.relpath(os.path.join(root, name), src)
            if folder(path) is None:
                continue
            with open(os.path.join(root, name), encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and os.path.exists(os.path.join(src, m.group(1))):
                        yield path, m.group(1)


def main():
    src = os.path.join(sys.argv[1], "src")
    check = sys.argv[2]
    faults = []
    if check == "shared-kit":
        for path, header in includes(src):
            if folder(path) == "ui" and folder(header) not in (None, "ui"):
                faults.append(f"{path} includes {header}")
    elif check == "one-way":
        arrows = {}
        for path, header in includes(src):
            a, b = folder(path), folder(header)
            if b is not None and a != b:
                arrows.setdefault((a, b), []).append(f"{path} includes {header}")
        for (a, b), lines in sorted(arrows.items()):
            if a < b and (b, a) in arrows:
                # The thinner direction is almost always the one that runs the wrong way.
                back = min(lines, arrows[(b, a)], key=len)
                faults.append(f"{a} and {b} include each other ({len(lines)} / {len(arrows[(b, a)])}), through:")
                faults += ["  " + line for line in back]
    else:
        sys.exit(f"unknown check: {check}")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
