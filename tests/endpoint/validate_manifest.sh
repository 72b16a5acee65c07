#!/usr/bin/env bash
# Validates the Stream Deck plug-in folder with Elgato's own validator (the CLI's "validate":
# the manifest JSON schema from @elgato/schemas plus its checks of the files the manifest names).
# The CLI is installed from the npm registry into the build tree on first use; nothing is committed.
# A copy with a broken manifest must fail, so a validator that passes everything can't pass this.
set -euo pipefail

tools="$1"     # where the CLI is installed (inside the build tree)
plugin="$2"    # the plug-in folder
version=1.9.0

if [ ! -x "$tools/node_modules/.bin/streamdeck" ]; then
    mkdir -p "$tools"
    npm install --prefix "$tools" --no-audit --no-fund --loglevel=error "@elgato/cli@$version" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The CLI keeps its settings in the home folder; give it one of its own.
export HOME="$work/home"
mkdir -p "$HOME"

validate() { "$tools/node_modules/.bin/streamdeck" validate --no-update-check "$1" 2>&1; }

if ! out=$(validate "$plugin"); then
    echo "$out"
    echo "FAIL: the shipped plug-in does not validate"
    exit 1
fi
echo "$out"

# The folder's name must be the plug-in's identifier; a copy under the same name with a broken
# manifest (an action icon that does not exist, no version) must be refused.
broken="$work/$(basename "$plugin")"
cp -R "$plugin" "$broken"
node -e '
    const fs = require("fs");
    const file = process.argv[1];
    const manifest = JSON.parse(fs.readFileSync(file, "utf8"));
    manifest.Actions[0].Icon = "imgs/actions/missing";
    delete manifest.Version;
    fs.writeFileSync(file, JSON.stringify(manifest));
' "$broken/manifest.json"
if out=$(validate "$broken"); then
    echo "$out"
    echo "FAIL: a broken manifest was accepted"
    exit 1
fi
# Read from a here-string, not a pipe: grep -q ends at its first match, and the writer it leaves
# behind dies of SIGPIPE, which pipefail would count as no match.
grep -q "missing" <<<"$out" || { echo "$out"; echo "FAIL: the missing icon was not reported"; exit 1; }
echo "PASS: the plug-in validates and a broken copy does not"
