#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The help text, the manual page and the bash completion of zoqhox-ctl name the same commands,
# subcommands and options.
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
# Long options of a help text, less the ones every command has.
options() {
    "$CTL" "$@" --help | grep -oE '^ +(-[a-z],)?--[a-z-]+' | sed 's/.*--/--/' | grep -vxE -- '--(help|help-all|version)' || true
}
# What the completion offers for the words given, the last one being completed.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zoqhox_ctl; printf "%s\n" "${COMPREPLY[@]}"' \
        sh "$COMPLETION" zoqhox-ctl "$@" | sort
}
same() { # what, expected, got
    [ "$2" = "$3" ] || fail "$1: help says [$(echo $2)], completion offers [$(echo $3)]"
}

COMMANDS=$(subcommands)
[ "$(echo "$COMMANDS" | wc -w)" -eq 10 ] || fail "expected ten commands, help lists: $(echo $COMMANDS)"
same "commands" "$(echo "$COMMANDS" | sort)" "$(complete_words "")"

for cmd in $COMMANDS; do
    grep -qw -- "$cmd" "$MAN" || fail "the manual page does not name the command $cmd"
    subs=$(subcommands "$cmd")
    if [ -n "$subs" ]; then
        same "$cmd subcommands" "$(echo "$subs" | sort)" "$(complete_words "$cmd" "")"
        for sub in $subs; do
            grep -qw -- "$sub" "$MAN" || fail "the manual page does not name $cmd $sub"
            for o in $(options "$cmd" "$sub"); do
                complete_words "$cmd" "$sub" "--" | grep -qx -- "$o" || fail "completion of $cmd $sub lacks $o"
                grep -qF -- "$(echo "$o" | sed 's/-/\\-/g')" "$MAN" || fail "the manual page lacks $o of $cmd $sub"
            done
        done
    else
        for o in $(options "$cmd"); do
            complete_words "$cmd" "--" | grep -qx -- "$o" || fail "completion of $cmd lacks $o"
            grep -qF -- "$(echo "$o" | sed 's/-/\\-/g')" "$MAN" || fail "the manual page lacks $o of $cmd"
        done
    fi
done

# Values that the completion knows.
same "controls" "$(printf '%s\n' backlight brightness contrast exposure gain gamma hue saturation sharpness white-balance)" \
    "$(complete_words controls set "")"
same "gpio lines" "$(printf '%s\n' 0 1 2 3 4)" "$(complete_words gpio set "")"
same "formats" "$(printf '%s\n' H264 MJPEG YUYV)" "$(complete_words stream --format "")"

# The page is the one of this build.
VERSION=$("$CTL" --version | awk '{ print $2 }')
grep -qF "zoqhox-ctl $VERSION" "$MAN" || fail "the manual page is not of version $VERSION"
echo "help, manual page and completion agree on $(echo $COMMANDS | wc -w) commands"
