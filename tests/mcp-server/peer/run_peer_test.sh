#!/bin/sh
# Runs the SDK peer test: installs @modelcontextprotocol/sdk into a folder of the build tree
# (once), then drives the given larkspan-mcp with node --test.
# Usage: run_peer_test.sh <larkspan-mcp> <work folder> <folder of this script>
set -u
server="$1"
work="$2"
here="$3"

mkdir -p "$work" || exit 1
if [ ! -f "$work/node_modules/@modelcontextprotocol/sdk/package.json" ]; then
    [ -f "$work/package.json" ] || printf '{"name":"larkspan-mcp-peer","private":true,"type":"module"}\n' >"$work/package.json"
    if ! (cd "$work" && npm install --no-audit --no-fund --loglevel=error @modelcontextprotocol/sdk >npm-install.log 2>&1); then
        echo "SKIPPED: npm could not install @modelcontextprotocol/sdk; see $work/npm-install.log"
        tail -n 5 "$work/npm-install.log"
        exit 77
    fi
fi
cp "$here/mcp_peer.test.mjs" "$work/mcp_peer.test.mjs" || exit 1
cd "$work" && LARKSPAN_MCP="$server" exec node --test mcp_peer.test.mjs
