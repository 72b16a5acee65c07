#!/usr/bin/env python3
"""Fails when a core folder includes a header of a folder at its own layer or above.

The core is layered: the platform interfaces at the bottom, the engine's types and stores on
them, the meeting engines, the vault and the direct connection above those, the action runner
that drives all three above them, and the producer and the endpoint on top. A folder may
include only its own files and the folders below it; an include of any other folder of ours (a
layer above, a sibling, the views or any views/ subfolder) is an error, reported with its file
and line.

usage: core_layers_point_down.py <source dir>
"""
import os
import re
import sys

BOTTOM = {"platform"}
ENGINE = BOTTOM | {"engine"}
BESIDE_THE_ENGINE = ENGINE | {"meeting", "vault", "zoomlink"}
RUNNER = BESIDE_THE_ENGINE | {"runner"}

# Each folder and the folders of ours it may include besides its own (platform/linux and
# platform/sim are part of platform/).
MAY_INCLUDE = {
    "platform": set(),
    "engine": BOTTOM,
    "meeting": ENGINE,
    "vault": ENGINE,
    "zoomlink": ENGINE,
    "runner": BESIDE_THE_ENGINE,
    "producer": RUNNER,
    "endpoint": RUNNER | {"producer"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"(([^"/]+)/[^"]+)"')


def core_files(source_dir, folder):
    """The folder's own files, leaving out its views/, which belongs to the views layer."""
    top = os.path.join(source_dir, "src", folder)
    for root, dirs, names in os.walk(top):
        dirs[:] = [d for d in dirs if d != "views"]
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(root, name)


def scan(source_dir):
    ours = set(os.listdir(os.path.join(source_dir, "src")))
    problems = []
    for folder, allowed in MAY_INCLUDE.items():
        for path in core_files(source_dir, folder):
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header, target = m.group(1), m.group(2)
                    if target not in ours:
                        continue
                    if "/views/" in header or (target != folder and target not in allowed):
                        relative = os.path.relpath(path, source_dir)
                        problems.append(f"{relative}:{number}: {folder} includes {header}")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source_dir = os.path.realpath(sys.argv[1])
    missing = [f for f in MAY_INCLUDE if not os.path.isdir(os.path.join(source_dir, "src", f))]
    problems = [f"src/{f}: no such folder; the layer table is out of date" for f in missing]
    problems += scan(source_dir)
    for p in problems:
        print(p)
    if problems:
        print("A core folder includes only the layers below it: platform < engine < meeting, vault, "
              "zoomlink < runner < producer < endpoint.")
        return 1
    print("every core include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
