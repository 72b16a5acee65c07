#!/bin/sh
# Fails when the program links a Qt module other than Core and Network, or any library of ours.
ldd "$1" | grep -oE 'lib(Qt6[A-Za-z]+|larkspan[A-Za-z_]*|sodium|qt6keychain)[^ ]*' | sort -u > "${TMPDIR:-/tmp}/mcp-links.$$"
cat "${TMPDIR:-/tmp}/mcp-links.$$"
bad=$(grep -vE '^libQt6(Core|Network)\.so' "${TMPDIR:-/tmp}/mcp-links.$$")
rm -f "${TMPDIR:-/tmp}/mcp-links.$$"
[ -z "$bad" ]
