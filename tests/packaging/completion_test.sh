#!/usr/bin/env bash
# The bash completion of isdnta, as bash calls it: the commands, and the
# ports after --port, in a plain bash and, where it is installed, with the
# bash-completion package's functions loaded.
# Usage: completion_test.sh COMPLETION-FILE
set -uo pipefail
completion=$1
passed=0
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what" >&2
    fi
}

# What completing the words given offers, one a line; the last word is the
# one being completed. $with: "plain" or "bash-completion".
offered() {
    local with=$1
    shift
    env -i PATH="$PATH" HOME="$scratch" bash --norc --noprofile -c '
        with=$1 completion=$2
        shift 2
        if [ "$with" = bash-completion ]; then
            source /usr/share/bash-completion/bash_completion || exit
        fi
        source "$completion" || exit
        f=$(complete -p isdnta) || exit
        f=${f#*-F } && f=${f%% *}
        COMP_WORDS=(isdnta "$@")
        COMP_CWORD=$#
        COMP_LINE="isdnta $*"
        COMP_POINT=${#COMP_LINE}
        "$f" isdnta "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$with" "$completion" "$@"
}

# The serial devices of a made-up /dev: every kind of serial device and its
# stable names, among consoles, pseudo-terminals and other devices.
dev=$scratch/dev
mkdir -p "$dev/serial/by-id" "$dev/serial/by-path" "$dev/pts"
for n in $(seq 0 63); do : >"$dev/tty$n"; done
for f in tty ttyS0 ttyS1 ttyUSB0 ttyACM0 ptmx console pts/3 \
         serial/by-id/usb-FTDI_TA-if00-port0 serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0; do
    : >"$dev/$f"
done
want="$dev/ttyS0
$dev/ttyS1
$dev/ttyUSB0
$dev/ttyACM0
$dev/serial/by-id/usb-FTDI_TA-if00-port0
$dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"
got=$(bash --norc --noprofile -c 'source "$1" && _isdnta_serial_devices "$2"' _ "$completion" "$dev")
check "the serial devices of a made-up /dev: got
$got" [ "$got" = "$want" ]

# This machine's serial devices, as the completion should find them.
machine=$(for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/* /dev/serial/by-path/*; do
    [ -e "$d" ] && echo "$d"
done | sort)

withs=(plain)
[ -f /usr/share/bash-completion/bash_completion ] && withs+=(bash-completion)
for with in "${withs[@]}"; do
    got=$(offered "$with" up)
    check "$with: \"isdnta up\" offers: $got" grep -qx upgrade <<<"$got"
    got=$(offered "$with" ch)
    check "$with: \"isdnta ch\" offers: $got" [ "$got" = check ]
    got=$(offered "$with" check --)
    check "$with: \"isdnta check --\" offers: $got" [ "$got" = "$(printf -- '--json\n--help')" ]
    got=$(offered "$with" upgrade --p)
    check "$with: \"isdnta upgrade --p\" offers: $got" [ "$got" = --port ]
    got=$(offered "$with" upgrade --port CO)
    check "$with: \"--port CO\" offers: $got" [ "$got" = "$(printf 'COM%s\n' 1 2 3 4 5 6 7 8)" ]
    got=$(offered "$with" scan --port rf)
    check "$with: \"--port rf\" offers: $got" [ "$got" = rfc2217:// ]

    # After /dev/tty: the serial devices, never a console.
    got=$(offered "$with" upgrade --port /dev/tty | sort)
    check "$with: \"--port /dev/tty\" offers a console: $got" \
        bash -c '! grep -Eqx "/dev/tty[0-9]*" <<<"$1"' _ "$got"
    check "$with: \"--port /dev/tty\" offers: $got, not: $machine" \
        [ "$got" = "$(grep '^/dev/tty' <<<"$machine")" ]
    got=$(offered "$with" settings get --port /dev/serial/ | sort)
    check "$with: \"--port /dev/serial/\" offers: $got" \
        [ "$got" = "$(grep '^/dev/serial/' <<<"$machine")" ]
    # A pseudo-terminal under /dev is a file name to complete.
    got=$(offered "$with" scan --port /dev/pt)
    check "$with: \"--port /dev/pt\" offers: $got" grep -qx /dev/ptmx <<<"$got"
done

echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
