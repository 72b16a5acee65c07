#!/bin/sh
# Fails when the MCP server links a Qt module other than Core and Network, libsodium, QtKeychain,
# or one of the application's libraries (larkspan_platform, larkspan_core, larkspan_views, …);
# the session library (QtCore only: where the user's runtime folder and desktop session are) it
# shares with them.
# The shared libraries are what ldd reports of the program; the application's libraries are
# static and leave no name in the program, so the link line that built it is read as well.
# usage: mcp_links_only_core_and_network.sh <program> <command that prints the link line last>
program=$1
shift
link_line=$("$@" | tail -n 1)
[ -n "$link_line" ] || { echo "no link line for $program"; exit 1; }

libraries=$(
    {
        ldd "$program" | awk '{ print $1 }'
        for word in $link_line; do
            case "$word" in
            -l*) echo "lib${word#-l}.so" ;;
            *.a | *.so | *.so.*) basename "$word" ;;
            esac
        done
    } | sort -u
)
echo "$libraries"
bad=$(echo "$libraries" | grep -E '^lib(larkspan_|Qt6|sodium|qt6keychain)' |
    grep -vE '^lib(larkspan_mcp_lib\.a|larkspan_session\.a|Qt6(Core|Network)\.so)' | tr '\n' ' ')
[ -z "$bad" ] || { echo "the MCP server must not link: $bad"; exit 1; }
