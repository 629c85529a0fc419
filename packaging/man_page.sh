#!/usr/bin/env bash
# man_page.sh PROGRAM SECTION "SUMMARY" SEE_ALSO OUTPUT [--commands]
# Writes a manual page made from PROGRAM's own --help text, so the two cannot disagree:
# the first paragraph ("usage: ...") is the SYNOPSIS, the one starting "Exit status:" the
# EXIT STATUS, the one starting "virr.dat" the FILES, the rest the DESCRIPTION. With
# --commands, each command listed under "commands:" follows with its own --help text.
set -euo pipefail
prog=$1 section=$2 summary=$3 see_also=$4 out=$5 commands=${6:-}
name=$(basename "$prog")
version=$("$prog" --version | awk '{print $2}')
help=$("$prog" --help)

# Text as roff: backslashes and minus signs kept, no line read as a request.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }
paragraphs() { awk -v want="$1" 'BEGIN { RS = ""; ORS = "\n\n" } $0 ~ want'; }
verbatim() { printf '.nf\n'; roff; printf '.fi\n'; }

synopsis=$(paragraphs '^usage:' <<<"$help" | sed -e 's/^usage: //' -e 's/^       //')
description=$(awk 'BEGIN { RS = ""; ORS = "\n\n" } !/^usage:/ && !/^Exit status:/ && !/^virr\.dat/' <<<"$help")
exit_status=$(paragraphs '^Exit status:' <<<"$help" | sed -e 's/^Exit status: //')
files=$(paragraphs '^virr\.dat' <<<"$help")
[ -n "$synopsis" ] && [ -n "$exit_status" ] && [ -n "$files" ] ||
    { echo "man_page.sh: $name --help lacks its usage, exit status or virr.dat paragraph" >&2; exit 1; }

{
    printf '.TH %s %s "" "%s %s"\n' "${name^^}" "$section" "$name" "$version"
    printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
    printf '.SH SYNOPSIS\n'
    verbatim <<<"$synopsis"
    printf '.SH DESCRIPTION\n'
    verbatim <<<"$description"
    if [ "$commands" = --commands ]; then
        printf '.SH COMMANDS\n'
        for command in $(awk '/^commands:/ { on = 1; next } on && /^  [a-z0-9-]+ / { print $1 } on && /^$/ { exit }' <<<"$help"); do
            printf '.SS %s\n' "$command"
            "$prog" "$command" --help | sed -e 's/^usage: //' | verbatim
        done
    fi
    printf '.SH EXIT STATUS\n'
    roff <<<"$exit_status"
    printf '.SH FILES\n'
    roff <<<"$files"
    printf '.SH SEE ALSO\n%s\n' "$see_also"
} >"$out.tmp"
mv "$out.tmp" "$out"
