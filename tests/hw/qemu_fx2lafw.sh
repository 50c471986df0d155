#!/bin/bash
# USB logic analyzers of the fx2lafw kind in a real kernel: Debian's kernel
# boots under QEMU (TCG) with dummy_hcd and FunctionFS, and fx2lafw_gadget
# (tests/hw) makes the boards: a, 8 channels (1d50:608c) on bus 1, b, 16
# channels (1d50:608d) on bus 2, and u, a bare Cypress board (04b4:8613,
# 16 channels) without the firmware on bus 3. The programs under test
# capture from them over real USB inside the guest; every capture is compared on the host,
# byte for byte, with the pattern the test chose for the board. Two guests
# boot at once:
#   boards  scan      both boards are named, with their channels
#           captures  a at 1 and 24 MHz, b at 1 and 12 MHz (two bytes a
#                     sample, low byte first), each capture right after
#                     the last, so a write left from one would show
#           unconfigured  u refuses the firmware upload; it still captures
#   faults  early     a stops after a number of bytes: what is reported
#           unplug    a is unbound mid-capture: it ends and keeps what
#                     came; plugged in again, it captures
#           busy      a second capture while one runs: refused, and
#                     neither hangs nor loses samples
#           throughput  an unpaced capture: its figure
# usage: qemu_fx2lafw.sh BINARY_DIR   (exit 0 pass, 1 fail, 77 skipped)
# ZAP_FX2LAFW_FAULT=NAME breaks the boards to see the cases fail:
#   off-by-one        every capture (the pattern starts a sample late)
#   big-endian        the 16-channel captures (high byte first)
#   keep-stale        each board's second capture (the write left from the
#                     first is not taken back)
#   no-stop           early (the board sends everything)
#   exit-on-unplug    unplug (no board when plugged in again)
#   take-back-always  busy (the second program's open stops the stream)
#   accept-upload     unconfigured (the board takes the firmware)
#   swapped-profiles  scan, and all after it (the ids trade places)
#
# Each case is a pair of functions, case_NAME_steps (its guest lines, with
# the helpers of fx2lafw_boards.sh) and case_NAME_check (the checks on the
# host), and each runs once per program in $programs. A program P is
# these functions (see sigrok_cli_*):
#   P_scan STEP                     the guest command that lists analyzers
#   P_expect_scan BOOT STEP         that it named both boards rightly
#   P_capture STEP BOARD RATE COUNT the guest command that captures COUNT
#                                   samples into /tmp/STEP.$P_output
#   P_samples BOOT STEP FILE RATE CHANNELS
#                                   the capture's raw samples into FILE
#                                   (and a check of the rate and channel
#                                   count its file names, if it has them)
#   P_guest_samples STEP            a guest command printing them there
#   P_expect_short BOOT STEP COUNT  how it reports a capture that got only
#                                   COUNT samples (early, unplug)
#   P_expect_busy BOOT STEP         how it refuses a board in use
#   P_expect_unconfigured BOOT STEP how it reports the failed upload
# and P_binary, the program, which goes into the initramfs with its
# libraries.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:?usage: $0 BINARY_DIR}" && pwd)
work=$bin/hw
kernel=$work/kernel
runs=$work/fx2lafw
started=$(date +%s.%N)
fault=${ZAP_FX2LAFW_FAULT:-}

elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }

# What the machine lacks is a skip on a developer's machine, a failure in CI.
missing() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $* (CI must run this test)"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}

for tool in qemu-system-x86_64 busybox cpio dpkg-deb xz base64 ldd gzip md5sum cmp; do
    command -v "$tool" >/dev/null ||
        missing "$tool not found (apt-get install qemu-system-x86 busybox-static cpio)"
done
command -v sigrok-cli >/dev/null || missing "sigrok-cli not found (apt-get install sigrok-cli)"
emulator=$bin/fx2lafw_gadget
# libsigrok uploads it to the bare board, which is where the board stalls.
firmware=/usr/share/sigrok-firmware/fx2lafw-cypress-fx2.fw
[ -s "$firmware" ] || missing "$firmware not found (apt-get install sigrok-firmware-fx2lafw)"
[ -x "$emulator" ] || missing "fx2lafw_gadget is not built (it needs linux/usb/functionfs.h: apt-get install linux-libc-dev, then configure again)"

programs=(sigrok_cli zapla)
[ -x "$bin/zapla" ] || missing "$bin/zapla is not built"
# A zapla without libsigrok has no devices to capture from.
if "$bin/zapla" capture --list-inputs 2>&1 >/dev/null | grep -q 'built without libsigrok'; then
    missing "this zapla was built without libsigrok (configure with -DZAP_WITH_SIGROK=ON)"
fi
command -v tmux >/dev/null || missing "tmux not found (apt-get install tmux)"
utf8_locale=/usr/lib/locale/C.utf8 terminfo=/lib/terminfo
[ -d "$utf8_locale" ] || missing "$utf8_locale not found (the C.UTF-8 locale tmux needs in the guest)"
[ -f "$terminfo/t/tmux-256color" ] || missing "$terminfo/t/tmux-256color not found (apt-get install ncurses-base)"

# The boards' patterns: sample k of a board is bits 8..23 of x(k+1), where
# x(0) = seed and x(n+1) = 16807 x(n) mod 2^31 - 1, repeating every period
# samples; an 8-channel board sends the low byte. Primes, unlike any
# transfer size.
declare -A seed=([a]=12345 [b]=987654321 [u]=4242) period=([a]=10007 [b]=8191 [u]=4099)
declare -A vendor=([a]=0x1d50 [b]=0x1d50 [u]=0x04b4) product=([a]=0x608c [b]=0x608d [u]=0x8613)
declare -A udc=([a]=0 [b]=1 [u]=2) channels=([a]=8 [b]=16 [u]=16)
# What a bare FX2 board calls itself: not the names of a loaded fx2lafw.
unconfigured_names="Cypress FX2"
board_options=()
case $fault in
    "") ;;
    swapped-profiles) product=([a]=0x608d [b]=0x608c [u]=0x8613) ;;
    *) board_options=(--fault "$fault") ;;
esac

# --- the kernel and the initramfs ------------------------------------------

. "$here/kernel.sh"
fetch_kernel "$work"
# One run at a time in $runs.
exec 9>"$work/fx2lafw.lock"
flock 9
rm -rf "$runs"
mkdir -p "$runs"

. "$here/initramfs.sh"
build_initramfs() {
    local root=$runs/root module program binary
    mkdir -p "$root"/{bin,dev,etc,proc,sys,tmp,lib/modules}
    chmod 1777 "$root/tmp"
    add_program "$root" "$(command -v busybox)"
    add_program "$root" "$emulator"
    for program in "${programs[@]}"; do
        binary=${program}_binary
        add_program "$root" "${!binary}"
    done
    # A terminal for the screens, with the terminal descriptions and the
    # locale tmux wants.
    add_program "$root" "$(command -v tmux)"
    for folder in "$terminfo" "$utf8_locale"; do
        mkdir -p "$root$(dirname "$folder")"
        cp -r "$folder" "$root$folder"
    done
    cp "$here/guest_pane.sh" "$root/pane.sh"
    for module in usb-common usbcore udc-core dummy_hcd configfs libcomposite usb_f_fs; do
        cp "$kernel/modules/$module.ko" "$root/lib/modules/"
    done
    mkdir -p "$root$(dirname "$firmware")"
    cp "$firmware" "$root$firmware"
    # A host controller for each board, each wired to its own device controller.
    printf '%s\n' usb-common usbcore udc-core 'dummy_hcd num=3' configfs libcomposite usb_f_fs \
        >"$root/lib/modules/load"
    cp "$here/guest_init.sh" "$root/init"
    chmod 755 "$root/init"
    cp "$here/fx2lafw_boards.sh" "$root/boards.sh"
    (cd "$root" && find . | cpio -o -H newc --quiet) >"$runs/base.cpio"
}

# --- the programs under test ---------------------------------------------

# What both programs name each board by: its ids, as libsigrok's conn= takes them.
declare -A conn=([a]=1d50.608c [b]=1d50.608d [u]=04b4.8613)

sigrok_cli_binary=$(command -v sigrok-cli)
sigrok_cli_output=bin
sigrok_cli_scan() { echo "sigrok-cli --scan"; }
sigrok_cli_expect_scan() {
    local listing
    listing=$(stdout_of "$1" "$2")
    grep -qE '^fx2lafw:conn=1\.[0-9]+ - sigrok FX2 LA \(8ch\) with 8 channels: D0 D1 D2 D3 D4 D5 D6 D7$' <<<"$listing" ||
        fail "$1: $2 does not name the 8-channel board on bus 1: $listing"
    grep -qE '^fx2lafw:conn=2\.[0-9]+ - sigrok FX2 LA \(16ch\) with 16 channels: D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15$' <<<"$listing" ||
        fail "$1: $2 does not name the 16-channel board on bus 2: $listing"
}
sigrok_cli_capture() {
    echo "sigrok-cli -d fx2lafw:conn=${conn[$2]} --config samplerate=$3 --samples $4 -O binary -o /tmp/$1.bin"
}
# -O binary holds the samples alone.
sigrok_cli_samples() { packed_file "$1" "$2" >"$3"; }
sigrok_cli_guest_samples() { echo "cat /tmp/$1.bin"; }
# It says only that the count fell short, and exits 0, whether the board
# stopped or went away.
sigrok_cli_expect_short() {
    expect_step "$1" "$2" 0 && expect_message "$1" "$2" "Device only sent $3 samples."
}
sigrok_cli_expect_busy() {
    local code
    code=$(exit_of "$1" "$2")
    [ -n "$code" ] && [ "$code" != 0 ] || fail "$1: $2 exited ${code:-never}, expected a failure"
    expect_message "$1" "$2" "Another program or driver has already claimed it."
}

# It logs the failure and goes ahead with the board as it is.
sigrok_cli_expect_unconfigured() {
    expect_step "$1" "$2" 0 && expect_message "$1" "$2" "Firmware upload failed for device 3."
}

zapla_binary=$bin/zapla
zapla_output=sr
zapla_scan() { echo "zapla capture --list-inputs"; }
# Tab-separated: the name --input takes, channels, description, state.
zapla_expect_scan() {
    local listing tab=$'\t'
    listing=$(stdout_of "$1" "$2")
    grep -qE "^sigrok:fx2lafw:conn=1\.[0-9]+${tab}8${tab}sigrok FX2 LA \(8ch\)${tab}-\$" <<<"$listing" ||
        fail "$1: $2 does not name the 8-channel board on bus 1: $listing"
    grep -qE "^sigrok:fx2lafw:conn=2\.[0-9]+${tab}16${tab}sigrok FX2 LA \(16ch\)${tab}-\$" <<<"$listing" ||
        fail "$1: $2 does not name the 16-channel board on bus 2: $listing"
}
# NAMED_STEP SCAN_STEP BOARD RATE COUNT: by the name SCAN_STEP listed
zapla_named_capture() {
    echo "zapla capture --input \"\$(awk -F '\t' '\$3 == \"sigrok FX2 LA (${channels[$3]}ch)\" { print \$1 }' /tmp/$2.out)\"" \
        "--rate $4 --samples $5 --pretrigger 0 -o /tmp/$1.sr"
}
zapla_capture() {
    echo "zapla capture --input sigrok:fx2lafw:conn=${conn[$2]} --rate $3 --samples $4 --pretrigger 0 -o /tmp/$1.sr"
}
zapla_trigger_capture() {
    echo "zapla capture --input sigrok:fx2lafw:conn=${conn[$2]} --rate $3 --samples $4 --pretrigger $5 --trigger $6 -o /tmp/$1.sr"
}
# The session file's samples in the order they were written, and the rate
# and channels its metadata gives.
zapla_samples() {
    local boot=$1 step=$2 file=$3 rate=$4 channels=$5 metadata wanted
    packed_file "$boot" "$step" >"$file.sr"
    busybox unzip -p "$file.sr" 'logic-1-*' >"$file" 2>/dev/null || true
    metadata=$(busybox unzip -p "$file.sr" metadata 2>/dev/null || true)
    case $rate in
        *m) rate="${rate%m} MHz" ;;
        *k) rate="${rate%k} kHz" ;;
    esac
    wanted=$(printf 'samplerate=%s\ntotal probes=%s\nunitsize=%s' "$rate" "$channels" $(((channels + 7) / 8)))
    while read -r line; do
        grep -qxF "$line" <<<"$metadata" || fail "$boot: $step.sr has no '$line' in its metadata: $(tr '\n' ' ' <<<"$metadata")"
    done <<<"$wanted"
}
zapla_guest_samples() { echo "unzip -p /tmp/$1.sr 'logic-1-*'"; }
# It says which it was and how much came, and fails.
zapla_expect_short() {
    local how
    case $4 in
        stopped) how="the device ended its data" ;;
        gone) how="the device went away" ;;
    esac
    expect_step "$1" "$2" 1 && expect_message "$1" "$2" "zapla: incomplete capture: $how after $3 of "
}
zapla_expect_busy() {
    expect_step "$1" "$2" 1 && expect_message "$1" "$2" "Another program or driver has already claimed it."
}
zapla_expect_unconfigured() { expect_step "$1" "$2" 0; }
zapla_expect_refused() {
    expect_step "$1" "$2" 1 && expect_message "$1" "$2" "LIBUSB_ERROR_ACCESS. - no access to the USB device: install libsigrok's udev rules, join the group plugdev"
}
# The analyzer's screens, in a tmux pane (tests/hw/guest_pane.sh); what
# the input screen takes is remembered under /tmp/state.
zapla_pane_start() {
    echo "pane_start XDG_STATE_HOME=/tmp/state zapla"
    echo "pane_wait 'PRESS ANY KEY' && pane_keys Enter && pane_wait 'F10 - exit'"
}
# zapla_pane_choose BOARD RATE DEPTH PRETRIGGER [STEP]: I, the board, its
# rate, depth and pre-trigger share typed in, and back on the menu; with
# STEP the list and the board's settings are steps STEP and STEP_settings.
zapla_pane_choose() {
    local clear="BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace"
    echo "pane_keys i && pane_wait 'ESC LEAVES THE INPUT AS IT WAS'"
    [ -z "${5:-}" ] || echo "step $5 pane_show"
    echo "pane_keys \"\$(pane_row '  sigrok FX2 LA (${channels[$1]}ch) ')\" Enter && pane_wait 'ZAP LOGIC ANALYZER INPUT SETTINGS'"
    [ -z "${5:-}" ] || echo "step ${5}_settings pane_show"
    echo "pane_keys $clear && pane_type $2 && pane_keys Down $clear && pane_type $3 && pane_keys Down $clear && pane_type $4"
    echo "pane_keys Enter"
    echo "pane_wait 'F10 - exit'"
}
# F4, until it has ended: back on the menu, or a line to read. (A screen
# that stands only until the next is drawn may never reach the terminal;
# the first line of the acquisition does, before the device opens.)
zapla_pane_acquire() {
    echo "pane_unlog && pane_keys F4 && pane_logged 'ACQUIRING DATA' && pane_wait 'F10 - exit' 'PRESS ANY KEY'"
}
# The capture saved as /tmp/NAME from the file menu (F7, F1).
zapla_pane_save() {
    echo "pane_keys F7 && pane_wait 'ZAP LOGIC ANALYZER FILE MENU' && pane_keys F1 && pane_wait 'enter file name'"
    echo "pane_type $1 && pane_keys Enter && pane_wait 'F10 - exit'"
}
zapla_pane_end() {
    echo "pane_keys F10"
    echo "step $1 pane_ended"
}

# The input screen lists both boards; the 8-channel one taken from it
# captures at F4, and the capture saved from the file menu is the board's.
zapla_screen_steps() {
    zapla_pane_start
    zapla_pane_choose a 1MHz 300000 50 "$1"
    echo "step ${1}_menu pane_show"
    zapla_pane_acquire
    echo "step ${1}_acquired pane_show"
    zapla_pane_save "$1.sr"
    zapla_pane_end "${1}_ended"
    echo "send_packed ${1}_capture /tmp/$1.sr"
    echo "step ${1}_remembered cat /tmp/state/zapla/input"
}
# A row of the list is "N  DESCRIPTION CH ch", the description in 28
# columns, after the cursor's mark.
zapla_expect_screen() {
    local boot=$1 step=$2 screen board
    screen=$(stdout_of "$boot" "$step")
    for board in a b; do
        awk -v row="$(printf '%-28s %2d ch' "sigrok FX2 LA (${channels[$board]}ch)" "${channels[$board]}")" '
            substr($0, 1, length($0) - length(row)) ~ /^[ >] +[0-9]+  $/ && substr($0, length($0) - length(row) + 1) == row { found = 1 }
            END { exit !found }' <<<"$screen" ||
            fail "$boot: $step does not list the ${channels[$board]}-channel board: $screen"
    done
    expect_lines "$boot" "${step}_settings" \
        '^input: sigrok FX2 LA \(8ch\) \(sigrok:fx2lafw:conn=1\.[0-9]+\)$' \
        '^8 channels, rates 20 kHz to 48 MHz, depth as memory allows$'
    expect_lines "$boot" "${step}_menu" '^ +input: sigrok FX2 LA \(8ch\), 8 channels$' \
        '^ +F3  - clock 1 MHz  depth 300000  pretrigger 50%$'
    expect_lines "$boot" "${step}_acquired" '^ +F10 - exit$'
    expect_step "$boot" "${step}_ended" 0
    expect_lines "$boot" "${step}_remembered" '^input=sigrok:fx2lafw:conn=1\.[0-9]+$'
    zapla_samples "$boot" "${step}_capture" "$runs/$boot/$step.samples" 1m 8
    expect_pattern "$boot" "${step}_capture" "$runs/$boot/$step.samples" a 1 300000
}
# expect_lines BOOT STEP REGEX...: each matches a line the step printed.
expect_lines() {
    local boot=$1 step=$2 output regex
    shift 2
    output=$(stdout_of "$boot" "$step")
    for regex in "$@"; do
        grep -qE -- "$regex" <<<"$output" || fail "$boot: $step has no line like $regex: $output"
    done
}

# Unplugged under F4: the line says so and how many came, and what came
# is saved; F4 again while it is away says it cannot capture, and the
# program goes on to its end. (Plugged in again, the board is not found by
# the same program here: without udevd in the guest, libusb never hears of
# it.)
zapla_screen_unplug_steps() {
    echo "board_start a --seed ${seed[a]} --period ${period[a]} ${board_options[*]}"
    zapla_pane_start
    zapla_pane_choose a 1MHz 10000000 0
    echo "streams_before=\$(streams a)"
    echo "pane_unlog && pane_keys F4"
    echo "wait_for_stream a \$streams_before"
    echo "sleep 0.3"
    echo "mark ${1}_unbound"
    echo "board_unplug a"
    echo "pane_logged ACQUISITION 'CAN NOT CAPTURE' && pane_wait 'PRESS ANY KEY'"
    echo "mark ${1}_ended"
    echo "step $1 pane_show"
    echo "pane_keys Enter && pane_wait 'F10 - exit'"
    zapla_pane_save "$1.sr"
    echo "send_packed $1 /tmp/$1.sr"
    zapla_pane_acquire
    echo "step ${1}_away pane_show"
    echo "pane_keys Enter && pane_wait 'F10 - exit'"
    zapla_pane_end "${1}_exit"
}
zapla_expect_screen_unplug() {
    local boot=$1 step=$2 line kept missing
    line=$(stdout_of "$boot" "$step" | grep -E '^DEVICE GONE AFTER [0-9]+ OF 10000000 SAMPLES - [0-9]+ MISSING - PRESS ANY KEY$' || true)
    read -r kept missing <<<"$(sed 's/^DEVICE GONE AFTER \([0-9]*\) OF 10000000 SAMPLES - \([0-9]*\) MISSING.*/\1 \2/' <<<"$line")"
    if [ -z "$line" ] || [ $((kept + missing)) -ne 10000000 ]; then
        fail "$boot: $step does not say the device went away, and how many samples came: $(stdout_of "$boot" "$step")"
    else
        zapla_samples "$boot" "$step" "$runs/$boot/$step.samples" 1m 8
        expect_pattern "$boot" "$step" "$runs/$boot/$step.samples" a 1 "$kept"
    fi
    expect_lines "$boot" "${step}_away" '^CAN NOT CAPTURE FROM sigrok:fx2lafw:conn=1\.[0-9]+:$' '^no fx2lafw device found$' \
        '^PRESS ANY KEY$'
    expect_step "$boot" "${step}_exit" 0
}

# --- the pattern on the host ---------------------------------------------

# pattern BOARD WIDTH BYTES: the first BYTES bytes the board sends, in
# samples of WIDTH bytes, computed here on its own.
pattern() {
    local once=$runs/pattern.$1.$2 size
    if [ ! -s "$once" ]; then
        awk -v x="${seed[$1]}" -v n="${period[$1]}" -v width="$2" 'BEGIN {
            for (k = 0; k < n; k++) {
                x = (16807 * x) % 2147483647
                value = int(x / 256) % 65536
                if (width == 1) printf "%02x", value % 256
                else printf "%02x%02x", value % 256, int(value / 256)
                if (k % 32 == 31) printf "\n"
            }
        }' | busybox xxd -r -p >"$once"
    fi
    size=$(stat -c %s "$once")
    printf "$once %.0s" $(seq $(($3 / size + 1))) | xargs cat | head -c "$3"
}

# expect_pattern BOOT STEP FILE BOARD WIDTH BYTES [exact|prefix [SKIP]]:
# FILE is the board's first BYTES bytes, or with prefix a start of them;
# with SKIP, those that follow its first SKIP bytes.
expect_pattern() {
    local boot=$1 step=$2 file=$3 board=$4 width=$5 bytes=$6 mode=${7:-exact} skip=${8:-0} size first
    size=$(stat -c %s "$file" 2>/dev/null || echo 0)
    if [ "$mode" = prefix ]; then
        [ "$size" -gt 0 ] && [ "$size" -le "$bytes" ] || { fail "$boot: $step kept $size bytes, expected 1 to $bytes"; return; }
        bytes=$size
    elif [ "$size" -ne "$bytes" ]; then
        fail "$boot: $step gave $size bytes, expected $bytes"
    fi
    pattern "$board" "$width" $((skip + bytes)) | tail -c +$((skip + 1)) >"$file.expected"
    # cmp fails when they differ, which pipefail would pass on.
    first=$(cmp -l "$file" "$file.expected" 2>/dev/null | awk '{ print $1 - 1; exit }' || true)
    [ -z "$first" ] || {
        local sample=$((first / width))
        fail "$boot: $step: sample $sample is $(sample_at "$file" "$sample" "$width"), expected $(sample_at "$file.expected" "$sample" "$width")"
    }
}
sample_at() {  # FILE INDEX WIDTH: that sample in hex, as a number
    od -An -tx1 -j $(($2 * $3)) -N "$3" "$1" | awk '{ s = ""; for (i = NF; i >= 1; i--) s = s $i; print "0x" s }'
}

# packed_file BOOT STEP: the bytes the guest sent with send_packed.
packed_file() {
    report "$1" | awk -v s="$2" '$1 == "gzip" && $2 == s { print $3 }' | base64 -d | gunzip 2>/dev/null || true
}
time_of() { report "$1" | awk -v s="$2" '$1 == "time" && $2 == s { print $3 }'; }
mark_of() { report "$1" | awk -v e="$2" '$1 == "mark" && $2 == e { print $3 }'; }
gadget_log() { stdout_of "$1" "log_$2"; }
# not_hung BOOT STEP: it ended by itself, not by the guest's timeout.
not_hung() {
    case $(exit_of "$1" "$2") in
        "") fail "$1: $2 never ran" ;;
        124 | 137 | 143) fail "$1: $2 hung: it was ended by the guest's timeout" ;;
        *) return 0 ;;
    esac
    return 1
}

# --- the cases -------------------------------------------------------------

# capture_check PROGRAM BOOT STEP BOARD RATE WIDTH BYTES [prefix]
capture_check() {
    local program=$1 boot=$2 step=$3 board=$4 rate=$5
    shift 5
    "${program}_samples" "$boot" "$step" "$runs/$boot/$step.samples" "$rate" "${channels[$board]}"
    expect_pattern "$boot" "$step" "$runs/$boot/$step.samples" "$board" "$@"
}

# A program that names the boards by a name of its own also captures
# from board a by the name it listed.
case_scan_steps() {
    echo "step ${1}_scan $("${1}_scan" "${1}_scan")"
    if has_hook "$1" named_capture; then
        echo "step ${1}_named $("${1}_named_capture" "${1}_named" "${1}_scan" a 1m 100000)"
        echo "send_packed ${1}_named /tmp/${1}_named.$(output_of "$1")"
    fi
}
case_scan_check() {
    "${1}_expect_scan" boards "${1}_scan"
    if has_hook "$1" named_capture && expect_step boards "${1}_named" 0; then
        capture_check "$1" boards "${1}_named" a 1m 1 100000
    fi
}

# board rate samples width: one after the other on each board
captures=(
    "a 1m 250000 1"
    "a 24m 2400000 1"
    "b 1m 200000 2"
    "b 12m 1200000 2"
)
case_captures_steps() {
    local program=$1 line board rate samples width step
    for line in "${captures[@]}"; do
        read -r board rate samples width <<<"$line"
        step=${program}_${board}_$rate
        echo "step $step $("${program}_capture" "$step" "$board" "$rate" "$samples")"
        echo "send_packed $step /tmp/$step.$(output_of "$program")"
    done
}
case_captures_check() {
    local program=$1 line board rate samples width step
    for line in "${captures[@]}"; do
        read -r board rate samples width <<<"$line"
        step=${program}_${board}_$rate
        expect_step boards "$step" 0 || continue
        capture_check "$program" boards "$step" "$board" "$rate" "$width" $((samples * width))
    done
}
output_of() { local name=${1}_output; echo "${!name}"; }
# A case that needs a hook only some programs have runs for those that do.
has_hook() { declare -F "${1}_$2" >/dev/null; }

# The analyzer's own screens, in a terminal in the guest: the input
# screen names both boards with their channels, and a board taken there
# captures.
case_screen_steps() {
    has_hook "$1" screen_steps || return 0
    "${1}_screen_steps" "${1}_screen"
}
case_screen_check() {
    has_hook "$1" screen_steps || return 0
    "${1}_expect_screen" boards "${1}_screen"
}

# The program's own trigger over the stream: board rate samples
# pre-trigger-percent trigger (one place a channel, the highest first).
# Each trigger also fires before the pre-trigger share is in, where it
# must not be taken.
triggers=(
    "a 1m 100000 30 X1R0XXF1"
    "b 12m 300000 70 RXXXXX1XXXXXXFX0"
)
# The samples before the trigger, as the program counts them: the share
# of the depth, rounded down, and always one sample for the trigger.
pretrigger_samples() {
    local share=$(($1 / 100 * $2 + $1 % 100 * $2 / 100))
    echo $((share < $1 ? share : $1 - 1))
}
# first_trigger BOARD FROM PLACES: the first sample from FROM (at least 1)
# of the board's stream at which every place holds: 0 and 1 the level, R
# and F an edge from the sample before.
first_trigger() {
    awk -v x="${seed[$1]}" -v n="${period[$1]}" -v from="$2" -v places="$3" 'BEGIN {
        for (k = 0; k < n; k++) {
            x = (16807 * x) % 2147483647
            value[k] = int(x / 256) % 65536
        }
        m = length(places)
        for (k = from < 1 ? 1 : from; k < from + 2 * n; k++) {
            now = value[k % n]; before = value[(k - 1) % n]; holds = 1
            for (i = 1; i <= m && holds; i++) {
                place = substr(places, i, 1); bit = 2 ^ (m - i)
                level = int(now / bit) % 2; last = int(before / bit) % 2
                if (place == "0" || place == "1") holds = level == place
                else if (place == "R") holds = last == 0 && level == 1
                else if (place == "F") holds = last == 1 && level == 0
            }
            if (holds) { print k; exit }
        }
        print -1
    }'
}
case_trigger_steps() {
    has_hook "$1" trigger_capture || return 0
    local program=$1 line board rate samples percent places step
    for line in "${triggers[@]}"; do
        read -r board rate samples percent places <<<"$line"
        step=${program}_trigger_$board
        echo "step $step $("${program}_trigger_capture" "$step" "$board" "$rate" "$samples" "$percent" "$places")"
        echo "send_packed $step /tmp/$step.$(output_of "$program")"
    done
}
case_trigger_check() {
    has_hook "$1" trigger_capture || return 0
    local program=$1 line board rate samples percent places step width before earliest at
    for line in "${triggers[@]}"; do
        read -r board rate samples percent places <<<"$line"
        step=${program}_trigger_$board
        width=$(((channels[$board] + 7) / 8))
        before=$(pretrigger_samples "$samples" "$percent")
        earliest=$(first_trigger "$board" 1 "$places")
        at=$(first_trigger "$board" "$before" "$places")
        [ "$earliest" -ge 1 ] && [ "$earliest" -lt "$before" ] && [ "$at" -ge "$before" ] || {
            fail "boards: $step: the trigger $places must fire once before sample $before and once after (at $earliest, $at)"
            continue
        }
        expect_step boards "$step" 0 || continue
        "${program}_samples" boards "$step" "$runs/boards/$step.samples" "$rate" "${channels[$board]}"
        # The trigger at stream sample $at, $before samples before it.
        expect_pattern boards "$step" "$runs/boards/$step.samples" "$board" "$width" $((samples * width)) exact \
            $(((at - before) * width))
    done
}

# A user the board's device file does not let in (devtmpfs makes it root's
# alone, as a system without libsigrok's udev rules does): the capture
# says why there is no device and what to do.
case_access_steps() {
    has_hook "$1" expect_refused || return 0
    echo "grep -q '^user:' /etc/passwd || echo 'user:x:1000:1000::/tmp:/bin/sh' >>/etc/passwd"
    echo "step ${1}_refused su -s /bin/sh user -c '$("${1}_capture" "${1}_refused" a 1m 1000)'"
}
case_access_check() {
    has_hook "$1" expect_refused || return 0
    "${1}_expect_refused" boards "${1}_refused"
}

case_unconfigured_steps() {
    local step=${1}_unconfigured
    echo "step $step $("${1}_capture" "$step" u 1m 100000)"
    echo "send_packed $step /tmp/$step.$(output_of "$1")"
}
case_unconfigured_check() {
    local step=${1}_unconfigured
    "${1}_expect_unconfigured" boards "$step" || return
    capture_check "$1" boards "$step" u 1m 2 200000
}

early_bytes=123457
case_early_steps() {
    local step=${1}_early
    echo "board_start a --seed ${seed[a]} --period ${period[a]} --stop-after $early_bytes ${board_options[*]}"
    echo "step $step $("${1}_capture" "$step" a 1m 1000000)"
    echo "send_packed $step /tmp/$step.$(output_of "$1")"
}
case_early_check() {
    local step=${1}_early
    not_hung faults "$step" || return
    "${1}_expect_short" faults "$step" "$early_bytes" stopped
    capture_check "$1" faults "$step" a 1m 1 "$early_bytes"
}

# Unbound a while after the capture starts, long before its end.
case_unplug_steps() {
    local step=${1}_unplug
    echo "board_start a --seed ${seed[a]} --period ${period[a]} ${board_options[*]}"
    echo "streams_before=\$(streams a)"
    echo "background $step timeout 30 $("${1}_capture" "$step" a 1m 10000000)"
    echo "wait_for_stream a \$streams_before"
    echo "sleep 0.3"
    echo "mark ${step}_unbound"
    echo "board_unplug a"
    echo "finish $step"
    echo "send_packed $step /tmp/$step.$(output_of "$1")"
    echo "board_plug a"
    echo "step ${step}_again $("${1}_capture" "${step}_again" a 1m 100000)"
    echo "send_packed ${step}_again /tmp/${step}_again.$(output_of "$1")"
}
# The same on the analyzer's screens, where the program goes on after it.
case_screen_unplug_steps() {
    has_hook "$1" screen_unplug_steps || return 0
    "${1}_screen_unplug_steps" "${1}_screen_unplug"
}
case_screen_unplug_check() {
    has_hook "$1" screen_unplug_steps || return 0
    "${1}_expect_screen_unplug" faults "${1}_screen_unplug"
}
case_unplug_check() {
    local step=${1}_unplug kept
    if not_hung faults "$step"; then
        capture_check "$1" faults "$step" a 1m 1 10000000 prefix
        kept=$(stat -c %s "$runs/faults/$step.samples")
        "${1}_expect_short" faults "$step" "$kept" gone
    fi
    expect_step faults "${step}_again" 0 && capture_check "$1" faults "${step}_again" a 1m 1 100000
}

# The holder's capture would take 20 s at 20 kHz, time enough for the
# second program to start and try however loaded the machine; once it
# has, the board sends the rest at once, and the test waits no longer.
busy_samples=400000
case_busy_steps() {
    local step=${1}_busy
    echo "board_start a --seed ${seed[a]} --period ${period[a]} ${board_options[*]}"
    echo "streams_before=\$(streams a)"
    echo "background ${step}_holder timeout 60 $("${1}_capture" "${step}_holder" a 20k "$busy_samples")"
    echo "wait_for_stream a \$streams_before"
    echo "step $step timeout 30 $("${1}_capture" "$step" a 1m 10000)"
    echo "kill -USR2 \$(cat /tmp/a.gadget.pid)"
    echo "finish ${step}_holder"
    echo "send_packed ${step}_holder /tmp/${step}_holder.$(output_of "$1")"
}
case_busy_check() {
    local step=${1}_busy
    not_hung faults "$step" && "${1}_expect_busy" faults "$step"
    not_hung faults "${step}_holder" && expect_step faults "${step}_holder" 0 &&
        capture_check "$1" faults "${step}_holder" a 20k 1 "$busy_samples"
}

# Too long to copy out: its size and checksum come instead. Unbinding ends
# the stream, so that the emulator logs its rate.
throughput_samples=10000000
case_throughput_steps() {
    local step=${1}_throughput
    echo "board_start a --seed ${seed[a]} --period ${period[a]} --unpaced ${board_options[*]}"
    echo "step $step $("${1}_capture" "$step" a 24m "$throughput_samples")"
    echo "board_unplug a"
    echo "step ${step}_sum sh -c '$("${1}_guest_samples" "$step") | md5sum'"
}
case_throughput_check() {
    local step=${1}_throughput sum expected
    expect_step faults "$step" 0 || return
    sum=$(stdout_of faults "${step}_sum" | awk '{ print $1 }')
    expected=$(pattern a 1 "$throughput_samples" | md5sum | awk '{ print $1 }')
    [ "$sum" = "$expected" ] || fail "faults: $step: the $throughput_samples samples are not the pattern (md5 $sum, expected $expected)"
}

build_initramfs

# boot, the boards it plugs in before its cases (- for none), its cases;
# the cases of faults plug in board a themselves, each as it needs it.
boots=(
    "boards a,b,u scan screen captures trigger access unconfigured"
    "faults - early unplug screen_unplug busy throughput"
)

# --- one boot per line of $boots, at once --------------------------------

qemu_pids=()
cleanup() {
    local pid
    for pid in "${qemu_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

steps_of() {
    local plugged=$1 name program board
    shift
    echo ". /boards.sh"
    echo ". /pane.sh"
    echo "mark init"
    for board in a b; do echo "board $board ${udc[$board]} ${vendor[$board]} ${product[$board]}"; done
    echo "board u ${udc[u]} ${vendor[u]} ${product[u]} $unconfigured_names"
    for board in ${plugged//,/ }; do
        [ "$board" = - ] || echo "board_start $board --seed ${seed[$board]} --period ${period[$board]} ${board_options[*]}"
    done
    echo "mark plugged"
    for name in "$@"; do
        for program in "${programs[@]}"; do "case_${name}_steps" "$program"; done
    done
    for board in a b u; do echo "[ -f /tmp/$board.gadget.log ] && step log_$board cat /tmp/$board.gadget.log"; done
}

for line in "${boots[@]}"; do
    read -r boot plugged names <<<"$line"
    mkdir -p "$runs/$boot/extra"
    # shellcheck disable=SC2086
    steps_of "$plugged" $names >"$runs/$boot/extra/steps.sh"
    (cd "$runs/$boot/extra" && echo steps.sh | cpio -o -H newc --quiet) >"$runs/$boot/steps.cpio"
    cat "$runs/base.cpio" "$runs/$boot/steps.cpio" >"$runs/$boot/initramfs"
    (
        boot_started=$(date +%s.%N)
        timeout 240 qemu-system-x86_64 -accel tcg -nographic -no-reboot -m 512 -smp 1 -nodefaults \
            -serial stdio -vga none -net none -kernel "$kernel/vmlinux" -initrd "$runs/$boot/initramfs" \
            -append 'console=ttyS0 panic=-1 quiet' </dev/null >"$runs/$boot/console" 2>&1 || true
        awk -v a="$boot_started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f\n", b - a }' >"$runs/$boot/seconds"
    ) &
    qemu_pids+=($!)
done
for pid in "${qemu_pids[@]}"; do wait "$pid" || true; done
qemu_pids=()
echo "guests: done ($(elapsed))"

# --- reading the results -------------------------------------------------

. "$here/guest_report.sh"

for line in "${boots[@]}"; do
    read -r boot plugged names <<<"$line"
    report "$boot" | grep -q '^done$' || fail "$boot: the guest did not run to its end (console: $runs/$boot/console)"
    report "$boot" | awk -v b="$boot" '$1 == "error" { sub(/^error /, ""); print "FAIL: " b ": " $0 }' | grep . &&
        failures=$((failures + 1))
    for name in $names; do
        case_start "$boot" "$name"
        # A check returns early, failed, when what it needs is missing.
        for program in "${programs[@]}"; do "case_${name}_check" "$program" || true; done
        case_end
    done
done

# --- figures -------------------------------------------------------------

for line in "${boots[@]}"; do
    read -r boot plugged names <<<"$line"
    echo "$boot: QEMU ran $(cat "$runs/$boot/seconds") s; /init at $(mark_of "$boot" init) s of guest time, boards enumerated at $(mark_of "$boot" plugged) s"
done
for step in $(report boards | awk '$1 == "time" && $2 ~ /_[ab]_[0-9]+m$/ { print $2 }'); do
    echo "boards: $step took $(time_of boards "$step") s"
done
for program in "${programs[@]}"; do
    awk -v a="$(mark_of faults "${program}_unplug_unbound")" -v b="$(mark_of faults "${program}_unplug_ended")" \
        -v p="$program" 'BEGIN { if (a != "" && b != "") printf "faults: %s ended %.2f s after the unbind\n", p, b - a }'
done
gadget_log faults a | sed -n 's/.*stream.*: \([0-9]* bytes went out in .* MB\/s)\)$/faults: unpaced through dummy_hcd: \1/p' | tail -1

echo "hw: $failures failed ($(elapsed); consoles in $runs)"
[ "$failures" -eq 0 ]
