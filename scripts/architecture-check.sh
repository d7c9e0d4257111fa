#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
#
# The table of units in docs/ARCHITECTURE.md and the picture docs/units.dot
# are made from the build, so that they cannot drift from it: a unit is a
# folder src/<unit> with a CMakeLists.txt, its job is that file's first line
# after the licence lines, and its links are what CMake's --graphviz says
# its target links. Configures into a scratch folder (a few seconds).
#
#   bash scripts/architecture-check.sh           prints what differs; fails if anything does
#   bash scripts/architecture-check.sh --update  rewrites the table and the picture
set -euo pipefail
cd "$(dirname "$0")/.."

page=docs/ARCHITECTURE.md
picture=docs/units.dot
begin='<!-- units: made by scripts/architecture-check.sh --update from the build; do not edit -->'
end='<!-- end of units -->'

update=0
case "${1:-}" in
--update) update=1 ;;
"") ;;
*)
    echo "usage: $0 [--update]" >&2
    exit 2
    ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each unit's job and its target. The job is one line, in one place: the
# third line, a comment ending in a full stop, not continued on the next.
failed=0
: >"$scratch/units"
for file in src/*/CMakeLists.txt; do
    unit=$(basename "$(dirname "$file")")
    job=$(sed -n 3p "$file")
    after=$(sed -n 4p "$file")
    if ! [[ $job =~ ^#\ [^\ ].*\.$ ]] || [[ $after == \#* ]]; then
        echo "$file: its third line, after the licence lines, must be its job in one line:"
        echo "  a comment ending in a full stop, with no comment line straight after it"
        failed=1
        continue
    fi
    target=$(grep -oE '^add_(library|executable)\([A-Za-z0-9_]+' "$file" | head -n 1 | sed 's/.*(//')
    if [ -z "$target" ]; then
        echo "$file: no add_library or add_executable at the start of a line"
        failed=1
        continue
    fi
    printf '%s\t%s\t%s\n' "$unit" "$target" "${job#\# }" >>"$scratch/units"
done
[ $failed -eq 0 ] || exit 1

if ! cmake -S . -B "$scratch/build" -DBUILD_TESTING=OFF -DTAPPOLOG_BENCH=OFF \
    --graphviz="$scratch/graph/links.dot" >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log"
    echo "$0: the build does not configure"
    exit 1
fi

# A unit whose folder the build leaves out would show no links at all.
while IFS=$'\t' read -r unit target job; do
    if ! grep -qF "[ label = \"$target\"," "$scratch/graph/links.dot"; then
        echo "src/$unit/CMakeLists.txt: the build has no target $target (is the folder added in src/CMakeLists.txt?)"
        failed=1
    fi
done <"$scratch/units"
[ $failed -eq 0 ] || exit 1

# The links, one "from<TAB>to" a line, as the graph's edge comments name them
# ("node3" -> "node7"  // tappolog_fist -> tappolog_log). Qt6::moc is the
# code generator AUTOMOC runs, not a link.
sed -n 's|^ *"node[0-9]*" -> "node[0-9]*".*// \(.*\) -> \(.*\)$|\1\t\2|p' \
    "$scratch/graph/links.dot" | grep -v $'\tQt6::moc$' | sort -u >"$scratch/links"

# The table: the units that link others above those they link (a unit's
# depth is one more than the deepest it links), then by name.
awk -F'\t' -v table="$scratch/table" -v dot="$scratch/dot" '
    FNR == 1 { file++ }
    file == 1 { unitOf[$2] = $1; job[$1] = $3; units[++count] = $1; next }
    !($1 in unitOf) { next }
    { from = unitOf[$1] }
    $2 in unitOf { ours[from] = ours[from] (ours[from] == "" ? "" : " ") unitOf[$2]; linked[unitOf[$2]] = 1; next }
    { others[from] = others[from] (others[from] == "" ? "" : ", ") $2 }
    function depth(unit,    n, names, i, d, deepest) {
        if (unit in known) return known[unit]
        deepest = 0
        n = split(ours[unit], names, " ")
        for (i = 1; i <= n; i++) { d = depth(names[i]) + 1; if (d > deepest) deepest = d }
        return known[unit] = deepest
    }
    function sorted(list,    n, names, i, j, t, out) {
        n = split(list, names, " ")
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && names[j - 1] > names[j]; j--) { t = names[j]; names[j] = names[j - 1]; names[j - 1] = t }
        for (i = 1; i <= n; i++) out = out (i > 1 ? ", " : "") names[i]
        return out
    }
    END {
        for (i = 1; i <= count; i++) order[i] = units[i]
        for (i = 2; i <= count; i++)
            for (j = i; j > 1; j--) {
                a = order[j - 1]; b = order[j]
                if (depth(a) > depth(b) || (depth(a) == depth(b) && a < b)) break
                order[j - 1] = b; order[j] = a
            }
        print "| unit | its job | links our units | links other libraries |" >table
        print "|---|---|---|---|" >table
        print "digraph units {" >dot
        print "    // Made by scripts/architecture-check.sh --update from the build; do not edit." >dot
        print "    // Draw it with: dot -Tsvg docs/units.dot -o units.svg" >dot
        print "    node [shape = box];" >dot
        for (i = 1; i <= count; i++) {
            unit = order[i]
            printf "| `%s` | %s | %s | %s |\n", unit, job[unit], sorted(ours[unit]), others[unit] >table
        }
        # The picture by name, so that a changed link changes only its lines.
        for (i = 1; i <= count; i++) {
            unit = units[i]
            n = split(sorted(ours[unit]), names, ", ")
            if (n == 0 && !(unit in linked)) printf "    \"%s\";\n", unit >dot
            for (k = 1; k <= n; k++) printf "    \"%s\" -> \"%s\";\n", unit, names[k] >dot
        }
        print "}" >dot
    }
' "$scratch/units" "$scratch/links"

if [ $update -eq 1 ]; then
    if ! grep -qxF "$begin" "$page" || ! grep -qxF "$end" "$page"; then
        echo "$page: the lines that mark the table of units are missing:"
        echo "$begin"
        echo "$end"
        exit 1
    fi
    awk -v begin="$begin" -v end="$end" -v table="$scratch/table" '
        $0 == begin { print; while ((getline line < table) > 0) print line; skipping = 1; next }
        $0 == end { skipping = 0 }
        !skipping { print }
    ' "$page" >"$scratch/page"
    cp "$scratch/page" "$page"
    cp "$scratch/dot" "$picture"
    echo "$page and $picture: made from the build"
    exit 0
fi

# What the page says, row by row against the build's, by unit.
awk -v begin="$begin" -v end="$end" '
    $0 == end { inside = 0 }
    inside && /^\| `/ { print }
    $0 == begin { inside = 1 }
' "$page" >"$scratch/page-table"
status=0
if ! grep -qxF "$begin" "$page"; then
    echo "$page: no table of units (the line $begin)"
    status=1
fi
unitName() { sed 's/^| `\([^`]*\)`.*/\1/'; }
while IFS= read -r row; do
    unit=$(unitName <<<"$row")
    said=$(grep -F "| \`$unit\` |" "$scratch/page-table" || true)
    if [ -z "$said" ]; then
        echo "$page does not list the unit $unit; the build has:"
        echo "  $row"
        status=1
    elif [ "$said" != "$row" ]; then
        echo "$page and the build disagree on $unit:"
        echo "  page:  $said"
        echo "  build: $row"
        status=1
    fi
done < <(tail -n +3 "$scratch/table")
while IFS= read -r row; do
    unit=$(unitName <<<"$row")
    if ! grep -qF "| \`$unit\` |" "$scratch/table"; then
        echo "$page lists $unit, which the build does not have"
        status=1
    fi
done <"$scratch/page-table"
if [ $status -eq 0 ] && ! diff -q "$scratch/table" <(awk -v begin="$begin" -v end="$end" '
    $0 == end { inside = 0 } inside { print } $0 == begin { inside = 1 }' "$page") >/dev/null; then
    echo "$page: the table of units is not as the build makes it (its order or header):"
    diff -u --label page --label build <(awk -v begin="$begin" -v end="$end" '
        $0 == end { inside = 0 } inside { print } $0 == begin { inside = 1 }' "$page") \
        "$scratch/table" || true
    status=1
fi
if [ ! -f "$picture" ]; then
    echo "$picture is missing"
    status=1
elif ! diff -q "$picture" "$scratch/dot" >/dev/null; then
    echo "$picture is not as the build makes it:"
    diff -u --label "$picture" --label build "$picture" "$scratch/dot" || true
    status=1
fi
if [ $status -ne 0 ]; then
    echo "To make them from the build: bash scripts/architecture-check.sh --update"
fi
exit $status
