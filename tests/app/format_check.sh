#!/bin/sh
# Fails naming every C++ file under src/ and tests/ that clang-format would change; run
# clang-format -i on those files to mend them.
# usage: format_check.sh <clang-format> <source dir>
clang_format=$1
cd "$2" || exit 2
out=$(find src tests -type f \( -name '*.cpp' -o -name '*.h' \) -exec "$clang_format" --dry-run -Werror {} + 2>&1)
status=$?
differ=$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differ" ]; then
    echo "clang-format would change:"
    printf '%s\n' "$differ"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    printf '%s\n' "$out"
    exit 1
fi
echo "every C++ file under src/ and tests/ is formatted"
