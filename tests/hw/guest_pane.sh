# A program's screens in an 80x25 tmux pane inside the test guest,
# sourced by /steps.sh (busybox sh, which has no script(1)):
#   pane_start COMMAND...   run it in a pane, in /tmp
#   pane_wait TEXT...       until the pane shows one of the TEXTs, 60 s at
#                           most
#   pane_logged TEXT...     until the program has written one of the
#                           TEXTs since the last pane_unlog, for a screen
#                           that may stand too briefly to be seen
#   pane_unlog              forget what it wrote
#   pane_keys KEY...        keys by tmux's names (Enter, Escape, F10, i)
#   pane_type TEXT          TEXT as typed
#   pane_show               the pane's lines, for a step
#   pane_row TEXT           the number of the listed row that shows TEXT
#   pane_ended              until the command has ended; its exit status
# Each reports "@@ZAP error" and fails at once when the pane is gone.
mkdir -p /dev/pts
mount -t devpts devpts /dev/pts
printf '%s\n' 'set -g default-shell /bin/sh' 'set -g remain-on-exit on' 'set -sg escape-time 10' \
    'set -g status off' 'set -g history-limit 0' >/tmp/tmux.conf

# tmux wants a UTF-8 locale; the initramfs has C.UTF-8.
pane_tmux() { LC_ALL=C.UTF-8 tmux -S /tmp/tmux.socket "$@" 2>/dev/null; }

pane_start() {
    rm -f /tmp/pane.lost
    LC_ALL=C.UTF-8 tmux -S /tmp/tmux.socket -f /tmp/tmux.conf new-session -d -s pane -x 80 -y 25 -c /tmp "$*" \
        2>/tmp/pane.err || { echo "@@ZAP error tmux did not start a pane for $*: $(cat /tmp/pane.err)"; return 1; }
    : >/tmp/pane.log
    pane_tmux display-message -p -t pane '#{pane_pid}' >/tmp/pane.pid
    pane_tmux pipe-pane -o -t pane 'exec cat >>/tmp/pane.log'
}

# Once a wait has failed, every later one fails at once: the screens are
# not where the steps expect them.
pane_alive() {
    [ ! -f /tmp/pane.lost ] || return 1
    pane_tmux has-session -t pane || { echo "@@ZAP error no pane (tmux ended)"; touch /tmp/pane.lost; return 1; }
}

# pane_until CONDITION...: polls it, 60 s at most; else the screen it
# stands on goes into the report.
pane_until() {
    read -r since rest </proc/uptime
    until "$@"; do
        pane_alive || return 1
        read -r now rest </proc/uptime
        if [ "$(echo "$now $since" | awk '{ print ($1 - $2 > 60) }')" = 1 ]; then
            echo "@@ZAP error the pane did not come to: $*"
            pane_show | sed 's/^/@@ZAP error   | /'
            touch /tmp/pane.lost
            return 1
        fi
        sleep 0.05
    done
}

# any_of TEXT...: grep's options for any of them, one a line.
any_of() { for text in "$@"; do printf -- '-e\n%s\n' "$text"; done; }
pane_shows() {
    local IFS='
'
    pane_tmux capture-pane -p -t pane | grep -qF $(any_of "$@")
}
pane_wait() { pane_until pane_shows "$@"; }
pane_wrote() {
    local IFS='
'
    grep -qaF $(any_of "$@") /tmp/pane.log
}
pane_logged() { pane_until pane_wrote "$@"; }
pane_unlog() { : >/tmp/pane.log; }
pane_keys() { pane_alive && pane_tmux send-keys -t pane "$@"; }
pane_type() { pane_alive && pane_tmux send-keys -t pane -l -- "$1"; }
pane_show() { pane_tmux capture-pane -p -t pane; }
pane_row() { pane_show | grep -F -- "$1" | sed -n '1s/^[ >]*\([0-9][0-9]*\).*/\1/p'; }

# tmux sees the pane's terminal close before it has the exit status: wait
# for the status. In the guest tmux does not always reap the command (it
# stays a zombie, its terminal open): its status is then read from
# /proc/PID/stat (exit_code, as waitpid gives it).
pane_status() { pane_tmux display-message -p -t pane '#{pane_dead_status}#{pane_dead_signal}'; }
pane_zombie_code() { [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ] && cut -d' ' -f52 "/proc/$1/stat"; }
pane_dead() { [ -n "$(pane_status)" ] || pane_zombie_code "$(cat /tmp/pane.pid)" >/dev/null; }
pane_ended() {
    pane_until pane_dead || { pane_tmux kill-server; return 125; }
    status=$(pane_tmux display-message -p -t pane '#{pane_dead_status}')
    signal=$(pane_tmux display-message -p -t pane '#{pane_dead_signal}')
    if [ -z "$status$signal" ] && code=$(pane_zombie_code "$(cat /tmp/pane.pid)"); then
        status=$((code >> 8)) signal=$((code & 127))
        [ "$signal" != 0 ] || signal=
    fi
    [ -z "$signal" ] || echo "killed by signal $signal" >&2
    pane_tmux kill-server
    return "${status:-$((128 + signal))}"
}
