#!/usr/bin/env bash
# Fails, naming the file, when a C++ file under tests/, bench/ or fuzz/ opens a namespace other
# than its folder's before its folder's own (README, Layout): the first namespace a file opens,
# named or anonymous, must be the one its path gives.
#
#   tests/<folder>/...        <folder>_test
#   tests/<folder>/<sub>/...  <folder>_test::<sub>
#   bench/<folder>/...        <folder>_bench
#   fuzz/...                  fuzz
#
# A file that opens no namespace (main(), libFuzzer's entry functions, a test double's
# definition of a production declaration) adds nothing of its own and passes.
#
#   scripts/check-namespaces.sh          the tracked files of this checkout
#   scripts/check-namespaces.sh DIR      the tracked files of the checkout at DIR (a scratch copy)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

git ls-files -- tests bench fuzz | awk '
function expected(path,    parts, n) {
    n = split(path, parts, "/")
    if (parts[1] == "fuzz") return "fuzz"
    if (n < 3) return ""
    if (parts[1] == "bench") return parts[2] "_bench"
    if (n == 3) return parts[2] "_test"
    return parts[2] "_test::" parts[3]
}
/\.(cpp|h)$/ {
    file = $0
    want = expected(file)
    ++checked
    opened = ""
    while ((getline text < file) > 0) {
        if (text !~ /^namespace( [A-Za-z_][A-Za-z0-9_:]*)? *\{/) continue
        opened = text
        sub(/^namespace */, "", opened)
        sub(/ *\{.*$/, "", opened)
        if (opened == "") opened = "an anonymous namespace"
        break
    }
    close(file)
    if (opened != "" && opened != want) {
        printf "%s: opens %s first; code in this folder lives in %s\n", file, opened, want > "/dev/stderr"
        ++bad
    }
}
END {
    if (bad > 0) {
        printf "namespaces: %d file(s) outside their folder'"'"'s namespace (README, Layout)\n", bad > "/dev/stderr"
        exit 1
    }
    printf "namespaces: %d files of tests, benchmarks and fuzz targets in their folders'"'"' namespaces\n", checked
}'
