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

programs=(sigrok_cli)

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

sigrok_cli_binary=$(command -v sigrok-cli)
declare -A sigrok_cli_conn=([a]=1d50.608c [b]=1d50.608d [u]=04b4.8613)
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
    echo "sigrok-cli -d fx2lafw:conn=${sigrok_cli_conn[$2]} --config samplerate=$3 --samples $4 -O binary -o /tmp/$1.bin"
}
# -O binary holds the samples alone.
sigrok_cli_samples() { packed_file "$1" "$2" >"$3"; }
sigrok_cli_guest_samples() { echo "cat /tmp/$1.bin"; }
# It says only that the count fell short, and exits 0.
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

# expect_pattern BOOT STEP FILE BOARD WIDTH BYTES [prefix]: FILE is the
# board's first BYTES bytes, or with prefix a start of them.
expect_pattern() {
    local boot=$1 step=$2 file=$3 board=$4 width=$5 bytes=$6 mode=${7:-exact} size first
    size=$(stat -c %s "$file" 2>/dev/null || echo 0)
    if [ "$mode" = prefix ]; then
        [ "$size" -gt 0 ] && [ "$size" -le "$bytes" ] || { fail "$boot: $step kept $size bytes, expected 1 to $bytes"; return; }
        bytes=$size
    elif [ "$size" -ne "$bytes" ]; then
        fail "$boot: $step gave $size bytes, expected $bytes"
    fi
    pattern "$board" "$width" "$bytes" >"$file.expected"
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

case_scan_steps() { echo "step ${1}_scan $("${1}_scan" "${1}_scan")"; }
case_scan_check() { "${1}_expect_scan" boards "${1}_scan"; }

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
    "${1}_expect_short" faults "$step" "$early_bytes"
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
case_unplug_check() {
    local step=${1}_unplug kept
    if not_hung faults "$step"; then
        capture_check "$1" faults "$step" a 1m 1 10000000 prefix
        kept=$(stat -c %s "$runs/faults/$step.samples")
        "${1}_expect_short" faults "$step" "$kept"
    fi
    expect_step faults "${step}_again" 0 && capture_check "$1" faults "${step}_again" a 1m 1 100000
}

# The holder's capture would take 4 s; once the second program has tried,
# the board sends the rest at once, so that the second tries while the
# holder captures however slow the machine, and the test waits no longer.
busy_samples=4000000
case_busy_steps() {
    local step=${1}_busy
    echo "board_start a --seed ${seed[a]} --period ${period[a]} ${board_options[*]}"
    echo "streams_before=\$(streams a)"
    echo "background ${step}_holder timeout 30 $("${1}_capture" "${step}_holder" a 1m "$busy_samples")"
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
        capture_check "$1" faults "${step}_holder" a 1m 1 "$busy_samples"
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
    "boards a,b,u scan captures unconfigured"
    "faults - early unplug busy throughput"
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
