#!/usr/bin/env bash
# man_pages.sh PAGE PROGRAM [PAGE PROGRAM ...]
# Each manual page reads well on an 80-column terminal (no line longer, no warning from the
# formatter), has the sections a reader looks for, and names every option its program's
# --help (and each command's --help) names, so the two have not drifted apart.
set -euo pipefail
status=0
fail() { echo "man_pages.sh: $*" >&2; status=1; }
while [ $# -ge 2 ]; do
    page=$1 prog=$2
    shift 2
    warnings=$(COLUMNS=80 MANWIDTH=80 man --warnings -l -P cat "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: the formatter warns: $warnings"
    text=$(COLUMNS=80 MANWIDTH=80 man -l -P cat "$page" 2>/dev/null)
    long=$(awk 'length > 80' <<<"$text")
    [ -z "$long" ] || fail "$page: lines over 80 columns:"$'\n'"$long"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || fail "$page: no $section section"
    done
    help=$("$prog" --help)
    for command in $(awk '/^Commands:/ { on = 1; next } on && /^  [a-z0-9-]+ / { print $1 } on && /^$/ { exit }' <<<"$help"); do
        help+=$'\n'$("$prog" "$command" --help)
    done
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        grep -q -- "$option" <<<"$text" || fail "$page: $option is in --help but not in the page"
    done
done
exit $status
