#!/usr/bin/env python3
"""Fails when core code can reach the GUI, the widgets, the bus or the keychain.

Include paths alone cannot stop everything, so there are two checks:
  * a compile probe: each core folder's own compile command (from compile_commands.json) must not
    find <QGuiApplication>, <QWidget> or <QDBusConnection>, while it still finds <QString>;
  * a scan of the core files' #include lines: a header of those modules by its plain name
    (<QColor>), by the prefixed form (<QtGui/QColor>, which resolves through Qt's root include
    folder that comes with QtCore), and QtKeychain, whose header sits in /usr/include where every
    compiler finds it.

usage: core_reaches_no_gui.py <source dir> <compile_commands.json>
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

CORE_DIRS = ["src/engine", "src/runner", "src/meeting", "src/endpoint", "src/vault", "src/producer", "src/zoomlink"]

# The modules core must not reach, each with a header found only through that module's folder.
FORBIDDEN = {"QtGui": "QGuiApplication", "QtWidgets": "QWidget", "QtDBus": "QDBusConnection"}
# Core links QtCore and QtNetwork; a prefixed include of any other module is out of bounds.
ALLOWED_MODULES = {"QtCore", "QtNetwork"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
PREFIXED = re.compile(r"^(Qt[A-Z][A-Za-z0-9]*)/")
KEYCHAIN = re.compile(r"keychain", re.IGNORECASE)


def is_core_file(relative):
    """A core folder's file, leaving out the views/ subfolder, which belongs to the views layer."""
    parts = relative.split("/")
    return "views" not in parts[2:] and relative.endswith((".cpp", ".h"))


def core_files(source_dir):
    for folder in CORE_DIRS:
        for root, _, names in os.walk(os.path.join(source_dir, folder)):
            for name in sorted(names):
                relative = os.path.relpath(os.path.join(root, name), source_dir)
                if is_core_file(relative):
                    yield relative


def compile_command(entry):
    """The entry's compiler and flags, without the source, the output and dependency files."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if os.path.basename(words[0]) in ("ccache", "sccache"):
        words = words[1:]
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD", entry["file"]):
            kept.append(word)
    return kept


def core_commands(source_dir, compile_commands):
    """One compile command per core folder that has sources: (folder, directory, command)."""
    with open(compile_commands, encoding="utf-8") as f:
        entries = json.load(f)
    for folder in CORE_DIRS:
        for e in entries:
            relative = os.path.relpath(os.path.realpath(e["file"]), source_dir)
            if relative.startswith(folder + "/") and is_core_file(relative):
                yield folder, e["directory"], compile_command(e)
                break


def module_headers(commands):
    """The plain header names of the forbidden modules, from the Qt that core compiles against:
    the folders beside QtCore's own include folder."""
    names = {}
    for _, _, command in commands:
        for word in command:
            path = word[2:] if word.startswith("-I") else word
            if os.path.basename(path.rstrip("/")) == "QtCore" and os.path.isdir(path):
                root = os.path.dirname(path.rstrip("/"))
                allowed = set()
                for module in ALLOWED_MODULES:
                    if os.path.isdir(os.path.join(root, module)):
                        allowed.update(os.listdir(os.path.join(root, module)))
                for module in FORBIDDEN:
                    folder = os.path.join(root, module)
                    if os.path.isdir(folder):
                        for header in set(os.listdir(folder)) - allowed:
                            names.setdefault(header, module)
                return names
    return names


def preprocesses(command, directory, header):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as probe:
        probe.write(f"#include <{header}>\n")
    try:
        done = subprocess.run(command + ["-E", "-o", os.devnull, probe.name], cwd=directory,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return done.returncode == 0
    finally:
        os.unlink(probe.name)


def probe(commands):
    problems = []
    for folder, directory, command in commands:
        if not preprocesses(command, directory, "QString"):
            problems.append(f"{folder}: the probe cannot find <QString>; its compile command is broken")
            continue
        for module, header in FORBIDDEN.items():
            if preprocesses(command, directory, header):
                problems.append(f"{folder}: its compile command reaches <{header}> ({module})")
    return problems


def scan(source_dir, plain_names):
    problems = []
    for relative in core_files(source_dir):
        with open(os.path.join(source_dir, relative), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m or m.group(1) != "<":
                    continue
                header = m.group(2)
                prefixed = PREFIXED.match(header)
                if prefixed and prefixed.group(1) not in ALLOWED_MODULES:
                    module = prefixed.group(1)
                elif header in plain_names:
                    module = plain_names[header]
                elif KEYCHAIN.search(header):
                    module = "QtKeychain"
                else:
                    continue
                problems.append(f"{relative}:{number}: includes <{header}> ({module})")
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source_dir = os.path.realpath(sys.argv[1])
    commands = list(core_commands(source_dir, sys.argv[2]))
    plain_names = module_headers(commands)
    problems = []
    if not commands or not plain_names:
        problems.append("no core compile command with a QtCore include folder in " + sys.argv[2])
    problems += probe(commands) + scan(source_dir, plain_names)
    for p in problems:
        print(p)
    if problems:
        print("Core (engine, runner, meeting, endpoint, vault, producer, zoomlink) must not reach QtGui, "
              "QtWidgets, QtDBus or QtKeychain; put a platform interface in front.")
        return 1
    print("core reaches no GUI, widget, bus or keychain header")
    return 0


if __name__ == "__main__":
    sys.exit(main())
