#!/usr/bin/env bash
# man_page.sh PROGRAM SECTION "SUMMARY" SEE_ALSO EXAMPLES OUTPUT [--commands]
# Writes a manual page made from PROGRAM's own --help text, so the two cannot disagree.
# Paragraphs of --help become sections by how they begin: "usage:" the SYNOPSIS, option
# lines ("  --name ARG   text") the OPTIONS, "Exit status:" the EXIT STATUS, "virr.dat"
# the FILES, the rest the DESCRIPTION. Prose is left to man to fill to the reader's width;
# an option line and the lines indented under it become one entry of an indented list.
# With --commands, each command listed under "commands:" gets a subsection from its own
# --help. EXAMPLES is a file of "$ command" lines, each followed by lines saying what it
# does; an option it uses that --help does not know stops the build.
set -euo pipefail
prog=$1 section=$2 summary=$3 see_also=$4 examples=$5 out=$6 commands=${7:-}
name=$(basename "$prog")
version=$("$prog" --version | awk '{print $2}')
help=$("$prog" --help)

# Text as roff: backslashes and minus signs kept, no line read as a request.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }
paragraphs() { awk -v want="$1" 'BEGIN { RS = ""; ORS = "\n\n" } $0 ~ want'; }

# Help text (already roff-escaped) to filled paragraphs and tagged entries: an option or
# action line starts an entry; lines indented past its start continue it; any other line
# is prose.
body() {
    awk '
        function out(line) { sub(/^ +/, "", line); if (line ~ /^[.\047]/) line = "\\&" line; print line }
        /^$/ { state = ""; next }
        match($0, /^ *(\\-[^ ]+( [A-Z][^ ]*)?|[a-z0-9]([a-z0-9]|\\-)*:?)  +[^ ]/) {
            indent = match($0, /[^ ]/); line = substr($0, indent); gap = index(line, "  ")
            printf ".TP\n.B %s\n", substr(line, 1, gap - 1); out(substr(line, gap)); state = "entry"; next
        }
        state == "entry" && match($0, /[^ ]/) > indent { out($0); next }
        { if (state != "prose") print ".PP"; out($0); state = "prose" }
    '
}

# Usage lines ("virrtool pack list PACK", continuations indented) as filled synopsis lines,
# the program and its command in bold.
synopsis() {
    sed -e 's/^usage: //' | awk -v prog="$name" '
        { line = $0; sub(/^ +/, "", line) }
        line == "" { next }
        index(line, prog " ") == 1 {
            if (n++) print ".br"
            split(line, w, " "); bold = w[1]
            if (w[2] ~ /^[a-z0-9]/) bold = bold " " w[2]
            printf ".B %s\n", bold; rest = substr(line, length(bold) + 2); if (rest != "") print rest; next
        }
        { print line }
    '
}

# A command's --help: its usage lines (the first, and those indented under it), then the rest.
command_usage() { awk 'NR == 1 || (on && /^      /) { on = 1; print; next } { exit }'; }
command_body() { awk 'NR == 1 || (!done && /^      /) { next } { done = 1; print }'; }

usage=$(paragraphs '^usage:' <<<"$help")
exit_status=$(paragraphs '^Exit status:' <<<"$help" | sed -e 's/^Exit status: //')
files=$(paragraphs '^virr\.dat' <<<"$help")
options=$(paragraphs '^  -' <<<"$help")
description=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
                   !/^usage:/ && !/^Exit status:/ && !/^virr\.dat/ && !/^  -/' <<<"$help")
[ -n "$usage" ] && [ -n "$exit_status" ] && [ -n "$files" ] ||
    { echo "man_page.sh: $name --help lacks its usage, exit status or virr.dat paragraph" >&2; exit 1; }

command_list=
[ "$commands" = --commands ] &&
    command_list=$(awk '/^Commands:/ { on = 1; next } on && /^  [a-z0-9-]+ / { print $1 } on && /^$/ { exit }' <<<"$help")

# Every option an example uses must be one --help describes (the commands' own included).
all_help=$help
for command in $command_list; do all_help+=$'\n'$("$prog" "$command" --help); done
for option in $(grep -o -- ' --[a-z-]*' "$examples" | sort -u); do
    grep -q -- "$option\b" <<<"$all_help" ||
        { echo "man_page.sh: $examples uses $option, which $name --help does not know" >&2; exit 1; }
done

{
    printf '.TH %s %s "" "%s %s"\n' "${name^^}" "$section" "$name" "$version"
    printf '.nh\n.ad l\n'  # no hyphens, ragged right: options and paths stay whole
    printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
    printf '.SH SYNOPSIS\n'
    if [ -n "$command_list" ]; then
        for command in $command_list; do "$prog" "$command" --help | command_usage; done | roff | synopsis
        printf '.br\n'
    fi
    roff <<<"$usage" | synopsis
    printf '.SH DESCRIPTION\n'
    roff <<<"$description" | body
    if [ -n "$options" ]; then
        printf '.SH OPTIONS\n'
        roff <<<"$options" | body
    fi
    if [ -n "$command_list" ]; then
        printf '.SH COMMANDS\n'
        for command in $command_list; do
            printf '.SS %s\n' "$command"
            command_help=$("$prog" "$command" --help)
            printf '.PP\n'
            command_usage <<<"$command_help" | roff | synopsis
            command_body <<<"$command_help" | roff | body
        done
    fi
    printf '.SH EXIT STATUS\n'
    roff <<<"$exit_status"
    printf '.SH FILES\n'
    roff <<<"$files"
    printf '.SH EXAMPLES\n'
    roff <"$examples" | awk '/^\$ / { if (open) print ".RE"; printf ".PP\n.EX\n%s\n.EE\n.RS 4\n", $0; open = 1; next }
                             /^$/ { next } { print } END { if (open) print ".RE" }'
    printf '.SH SEE ALSO\n%s\n' "$see_also"
} >"$out.tmp"
mv "$out.tmp" "$out"
