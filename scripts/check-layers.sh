#!/usr/bin/env bash
# Fails, naming the file and the include, when a C++ file of ours includes a file of a layer it
# must not reach. Every target has the repository root on its include path, so the compiler lets
# any file include any other: this table is what keeps the arrows pointing one way, from the
# plug-ins' windows down to the framework.
#
# The one table: a file in the folder on the left may include files of the folders on the right
# (each folder with everything below it, unless a deeper row names a part of it; `*` is one
# plug-in's folder name, the same on both sides, so no plug-in reaches another).
layers='
framework          : framework
virus              : framework virus
virus/tools        : framework virus virus/tools
plugins/*          : framework virus virus/tools plugins/*
plugins/*/gui      : framework virus virus/tools plugins/* plugins/*/gui
tests              : everything
bench              : everything
fuzz               : everything
'
# A C++ file in a folder without a row fails too: a new folder gets its row here first.
# Includes are resolved as the compiler would find ours: "dir/file.h" from the repository root
# when dir is one of our top folders, else beside the including file when such a file exists;
# anything else (<...>, JUCE, RtMidi, GoogleTest) is a system or library header and not checked.
#
#   scripts/check-layers.sh          the tracked files of this checkout
#   scripts/check-layers.sh DIR      the tracked files of the checkout at DIR (a scratch copy)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

git ls-files | awk -v table="$layers" '
function rowOf(path,    parts, n, name) {
    # The deepest row the path lies in, with the plug-in name put in for `*`; "" for none.
    n = split(path, parts, "/")
    if (n < 2) return ""
    if (parts[1] == "plugins") {
        if (n < 3) return ""
        name = parts[2]
        if (n >= 4 && parts[3] == "gui") return "plugins/" name "/gui"
        return "plugins/" name
    }
    if (parts[1] == "virus" && n >= 3 && parts[2] == "tools") return "virus/tools"
    return (parts[1] in topFolders) ? parts[1] : ""
}
function pattern(row,    parts) {
    # The table row of a folder: plugins/synth/gui -> plugins/*/gui.
    if (row ~ /^plugins\//) { split(row, parts, "/"); sub("^plugins/" parts[2], "plugins/*", row) }
    return row
}
function normalise(path,    parts, n, i, out, k) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; ++i) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == "..") { if (k > 0) --k; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
    return path
}
BEGIN {
    rows = split(table, lines, "\n")
    for (i = 1; i <= rows; ++i) {
        if (lines[i] !~ /:/) continue
        split(lines[i], sides, ":")
        from = sides[1]; gsub(/[[:space:]]/, "", from)
        allowed[from] = " " sides[2] " "
        gsub(/[[:space:]]+/, " ", allowed[from])
        split(from, first, "/"); topFolders[first[1]] = 1
    }
}
{ tracked[$0] = 1; files[++count] = $0 }
END {
    bad = 0; checked = 0
    for (f = 1; f <= count; ++f) {
        file = files[f]
        if (file !~ /\.(cpp|h|hpp|cc|inc)$/) continue
        ++checked
        row = rowOf(file)
        if (row == "" || !(pattern(row) in allowed)) {
            printf "%s: its folder has no row in the layer table (scripts/check-layers.sh)\n", file > "/dev/stderr"
            ++bad; continue
        }
        may = allowed[pattern(row)]
        if (may ~ / everything /) continue
        split(row, rowParts, "/"); name = (rowParts[1] == "plugins") ? rowParts[2] : ""
        if (name != "") gsub(/\*/, name, may)
        dir = file; sub(/\/[^\/]*$/, "", dir)
        line = 0
        while ((getline text < file) > 0) {
            ++line
            if (text !~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/) continue
            target = text
            sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/, "", target)
            sub(/[>"].*$/, "", target)
            split(target, targetParts, "/")
            if ((targetParts[1] in topFolders) && target ~ /\//)
                resolved = normalise(target)
            else if ((normalise(dir "/" target)) in tracked)
                resolved = normalise(dir "/" target)
            else
                continue
            reached = rowOf(resolved)
            if (reached == "" || index(may, " " reached " ") == 0) {
                printf "%s:%d: includes %s (%s may include %s only)\n", file, line, target, row, substr(may, 2, length(may) - 2) > "/dev/stderr"
                ++bad
            }
        }
        close(file)
    }
    if (bad > 0) {
        printf "layers: %d finding(s) against the table in scripts/check-layers.sh\n", bad > "/dev/stderr"
        exit 1
    }
    printf "layers: %d files include only what their layer may\n", checked
}'
