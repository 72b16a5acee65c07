#!/bin/sh
# Builds the vault import fuzzer with clang's libFuzzer and AddressSanitizer and runs it.
#   tests/vault/fuzz/run.sh [seconds]     (default 60)
# The binary and its corpus live under build/fuzz/; the fixtures seed the corpus. Not part of
# ctest: it needs clang and takes as long as you give it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is not installed; skipping the vault import fuzzer" >&2
    exit 0
fi

mkdir -p "$out/corpus"
# shellcheck disable=SC2046
clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" $(pkg-config --cflags Qt6Core) \
    "$here/vault_import_fuzzer.cpp" "$root"/src/vault/*.cpp "$root/src/platform/text.cpp" "$root/src/platform/dispatch.cpp" \
    $(pkg-config --libs Qt6Core) -o "$out/vault_import_fuzzer"

find "$root/tests/fixtures/vault" -type f -exec cp {} "$out/corpus/" \;

# Lines up to 20000 characters matter to the import, so inputs may be long.
"$out/vault_import_fuzzer" "$out/corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$out/"
