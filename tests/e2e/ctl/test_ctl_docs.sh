#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The help text, the manual page and the bash completion of zoqhox-ctl name the same commands,
# subcommands and options, and the completion offers no word twice.
# Arguments: the program, its manual page (roff source), the completion script.
set -eu
CTL=$1 MAN=$2 COMPLETION=$3
fail() {
    echo "FAIL: $*"
    exit 1
}

# The first words of the "Subcommands:" block of a help text.
subcommands() {
    "$CTL" "$@" --help | awk '/^Subcommands:/ { on = 1; next } on && NF == 0 { on = 0 } on { print $1 }'
}
# Options of a help text (short and long), less the ones every command has.
options() {
    "$CTL" "$@" --help | grep -oE '^ +(-[a-zA-Z],)?--[a-z-]+' | tr ',' '\n' | tr -d ' ' |
        grep -vxE -- '-h|--help|--help-all|-V|--version' || true
}
# What the completion offers for the words given, the last one being completed, as offered.
offered() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zoqhox_ctl; printf "%s\n" "${COMPREPLY[@]}"' \
        sh "$COMPLETION" zoqhox-ctl "$@"
}
complete_words() { offered "$@" | sort; }
same() { # what, expected, got
    [ "$2" = "$3" ] || fail "$1: help says [$(echo $2)], completion offers [$(echo $3)]"
}
in_man() { # an option, as roff writes it
    grep -qF -- "$(echo "$1" | sed 's/-/\\-/g')" "$MAN"
}
# Every option the help names is offered and in the page, every option offered is in the page,
# and nothing is offered twice.
check_options() { # the command path
    local got twice o
    got=$(offered "$@" "-")
    twice=$(echo "$got" | sort | uniq -d)
    [ -z "$twice" ] || fail "completion of '$*' offers twice: $(echo $twice)"
    for o in $(options "$@"); do
        echo "$got" | grep -qx -- "$o" || fail "completion of '$*' lacks $o"
        in_man "$o" || fail "the manual page lacks $o of '$*'"
    done
    for o in $got; do
        in_man "$o" || fail "completion of '$*' offers $o, which the manual page lacks"
    done
}

COMMANDS=$(subcommands)
[ "$(echo "$COMMANDS" | wc -w)" -eq 10 ] || fail "expected ten commands, help lists: $(echo $COMMANDS)"
same "commands" "$(echo "$COMMANDS" | sort)" "$(complete_words "")"
check_options
for o in -V --version --help-all -q --quiet -v --verbose; do
    offered "-" | grep -qx -- "$o" || fail "the top level does not offer $o"
done

paths=0
for cmd in $COMMANDS; do
    grep -qw -- "$cmd" "$MAN" || fail "the manual page does not name the command $cmd"
    check_options "$cmd"
    paths=$((paths + 1))
    subs=$(subcommands "$cmd")
    [ -z "$subs" ] && continue
    same "$cmd subcommands" "$(echo "$subs" | sort)" "$(complete_words "$cmd" "")"
    for sub in $subs; do
        grep -qw -- "$sub" "$MAN" || fail "the manual page does not name $cmd $sub"
        check_options "$cmd" "$sub"
        paths=$((paths + 1))
    done
done
# -q and -v are taken after any command, as the completion says.
for path in "gpio get" "serial term" "i2c detect" "controls get" "clock sync"; do
    # shellcheck disable=SC2086
    for o in -q -v; do offered $path "-" | grep -qx -- "$o" || fail "'$path' does not offer $o"; done
done

# Values that the completion knows, from the same tables as the checks.
same "controls" "$(printf '%s\n' backlight brightness contrast exposure gain gamma hue saturation sharpness white-balance)" \
    "$(complete_words controls get "")"
same "second control" "$(complete_words controls get "")" "$(complete_words controls get gain "")"
same "gpio lines" "$(printf '%s\n' 0 1 2 3 4)" "$(complete_words gpio get 1 "")"
same "gpio levels" "$(printf '%s\n' 0=0 0=1 1=0 1=1 2=0 2=1 3=0 3=1 4=0 4=1)" "$(complete_words gpio set "")"
same "formats" "$(printf '%s\n' H264 MJPEG YUYV)" "$(complete_words stream --format "")"
same "stop bits" "$(printf '%s\n' 1 2)" "$(complete_words serial set --stop-bits "")"
same "line maps" "$(printf '%s\n' ICRNL IGNCR INLCR INLCRNL OCRNL ONLCRNL)" "$(complete_words serial term --map "")"
same "a value after an option" "$(printf '%s\n' get listen send set term)" "$(complete_words -d 127.0.0.1 serial "")"

# The page is the one of this build.
VERSION=$("$CTL" --version | awk '{ print $2 }')
[ "$("$CTL" -V)" = "zoqhox-ctl $VERSION" ] || fail "-V and --version differ"
grep -qF "zoqhox-ctl $VERSION" "$MAN" || fail "the manual page is not of version $VERSION"
echo "help, manual page and completion agree on $paths commands and subcommands"
