# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# bash completion for zoqhox-ctl
_zoqhox_ctl()
{
    local cur prev words cword
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    local commands="list info snapshot record stream gpio i2c serial controls clock"
    local global="-d --device --json -h --help --help-all --version"

    case $prev in
    -d|--device|--seconds|--wait|--wait-ms|--timeout-ms|--fps|--speed|--data-bits|--stop-bits)
        case $prev in
        --speed) COMPREPLY=($(compgen -W "300 1200 2400 4800 9600 19200 38400 57600 115200 230400" -- "$cur")) ;;
        --data-bits) COMPREPLY=($(compgen -W "5 6 7 8" -- "$cur")) ;;
        --stop-bits) COMPREPLY=($(compgen -W "0 1 2" -- "$cur")) ;;
        *) COMPREPLY=() ;;
        esac
        return
        ;;
    -o|--output)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W "MJPEG YUYV H264" -- "$cur"))
        return
        ;;
    --container)
        COMPREPLY=($(compgen -W "avi mkv raw" -- "$cur"))
        return
        ;;
    --parity)
        COMPREPLY=($(compgen -W "none odd even space mark" -- "$cur"))
        return
        ;;
    esac

    # The command and its subcommand: the first words that are not options or option values.
    local i cmd="" sub="" pos=0 w
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        case $w in
        -d|--device|--seconds|--wait|--wait-ms|--timeout-ms|--fps|--speed|--data-bits|--stop-bits|-o|--output|--format|--container|--parity|--resolution)
            ((i++)) ;;
        -*) ;;
        *)
            if [[ -z $cmd ]]; then cmd=$w
            elif [[ -z $sub ]]; then sub=$w
            else ((pos++))
            fi
            ;;
        esac
    done

    local opts="" words_now=""
    case $cmd in
    "") words_now=$commands; opts=$global ;;
    list) opts="--watch --seconds --wait-ms" ;;
    info) ;;
    snapshot) opts="--resolution -o --output --timeout-ms" ;;
    record) opts="--seconds -o --output --container --force --format --resolution --fps" ;;
    stream) opts="--seconds --raw --format --resolution --fps" ;;
    gpio)
        case $sub in
        "") words_now="get set watch" ;;
        get) [[ $pos -eq 0 ]] && words_now="0 1 2 3 4" ;;
        set) [[ $pos -eq 0 ]] && words_now="0 1 2 3 4"; [[ $pos -eq 1 ]] && words_now="0 1" ;;
        watch) opts="--seconds" ;;
        esac
        ;;
    i2c)
        case $sub in
        "") words_now="get set dump" ;;
        get|dump) opts="--no-stop" ;;
        esac
        ;;
    serial)
        case $sub in
        "") words_now="send listen get set" ;;
        send) opts="--hex -n --newline --wait" ;;
        listen) opts="--seconds --hex" ;;
        set) opts="--speed --data-bits --stop-bits --parity --timeout-ms" ;;
        esac
        ;;
    controls)
        case $sub in
        "") words_now="list set auto reset" ;;
        set|auto)
            [[ $pos -eq 0 ]] && words_now="brightness contrast saturation hue white-balance gamma gain sharpness backlight exposure"
            [[ $sub == auto && $pos -eq 1 ]] && words_now="on off"
            ;;
        esac
        ;;
    clock) [[ -z $sub ]] && words_now="get sync" ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts --json -d --device --help" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$words_now" -- "$cur"))
    fi
}
complete -F _zoqhox_ctl zoqhox-ctl
