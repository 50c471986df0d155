#!/bin/bash
# The ppdev path of the real zapla binary in a real Linux kernel: Debian's
# kernel boots under QEMU (TCG) with an initramfs of busybox, the parport
# drivers and this build's zapla, once per case:
#   1 lpt1   QEMU's port model at 0x378 reads 0xd8: LPT1 finds parport0 and
#            captures that byte through the status-line mapping; as a user
#            without access, or without ppdev, or while another capture
#            holds the port, the reason is named; as a user in group lp it
#            works.
#   2 two    ports at 0x378 and 0x278, which Linux names parport1 and
#            parport0: LPT1 must read parport1, LPT2 parport0.
#   3 none   no port: a port named on the command line is refused with the
#            reason; without --input the configured port's place is taken by
#            the simulator, named with the reason, which still captures.
#   4 driven QEMU's pass-through port, backed by status_lines_fuse on the
#            host, steps all five lines through a sequence; a slow capture
#            follows it in order and triggers on the step the pattern names.
# usage: qemu_parport.sh BINARY_DIR   (exit 0 pass, 1 fail, 77 skipped)
# The kernel is fetched once with apt-get download into BINARY_DIR/hw/kernel
# (tests/hw/kernel.sh, shared with the other QEMU tests).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:?usage: $0 BINARY_DIR}" && pwd)
work=$bin/hw
kernel=$work/kernel
runs=$work/runs
started=$(date +%s.%N)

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

for tool in qemu-system-x86_64 busybox cpio dpkg-deb xz base64 ldd; do
    command -v "$tool" >/dev/null ||
        missing "$tool not found (apt-get install qemu-system-x86 busybox-static cpio)"
done
for program in zapla zapla-export; do
    [ -x "$bin/$program" ] || missing "$bin/$program is not built"
done
fuse_port=$bin/status_lines_fuse
[ -x "$fuse_port" ] || missing "status_lines_fuse is not built (apt-get install libfuse3-dev pkg-config, then configure again)"
[ -c /dev/fuse ] && command -v fusermount3 >/dev/null || missing "no /dev/fuse or fusermount3 (apt-get install fuse3)"

# --- the kernel: Debian's image and its three parport modules ------------

. "$here/kernel.sh"
fetch_kernel "$work"
# One run at a time in $runs.
exec 9>"$work/.lock"
flock 9

# --- the initramfs: busybox, modules, zapla and what it links -------------

# A run killed earlier may have left a port mounted.
for mount in "$runs"/*/mnt; do fusermount3 -u -q "$mount" 2>/dev/null || true; done
rm -rf "$runs"
mkdir -p "$runs"
root=$runs/root
mkdir -p "$root"/{bin,dev,etc,proc,sys,lib/modules} "$root/tmp"
chmod 1777 "$root/tmp"

. "$here/initramfs.sh"
add_program "$root" "$(command -v busybox)"
add_program "$root" "$bin/zapla"
bench=$bin/bench_parport_status_reads
[ -x "$bench" ] && add_program "$root" "$bench"
parport_modules=(parport parport_pc ppdev)
for module in "${parport_modules[@]}"; do cp "$kernel/modules/$module.ko" "$root/lib/modules/"; done
echo "${parport_modules[@]}" | tr ' ' '\n' >"$root/lib/modules/load"
cp "$here/guest_init.sh" "$root/init"
chmod 755 "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet) >"$runs/base.cpio"

# --- one boot per case ---------------------------------------------------

# The mapping the test expects, written out here on its own: channel j is
# status bit j + 3, and channel 4 (BUSY) reads inverted in bit 7.
status_byte_for() { printf '0x%02x' $(((((($1 ^ 0x10) & 0x1f) << 3)) | 0x07)); }
word_for() { printf '%04x' $(((($1 >> 3) & 0x0f) | (((($1 >> 7) & 1) ^ 1) << 4))); }

# Case 4's sequence of channel words (ch4..ch0): each line high on its own,
# all low, all high; only the step to BUSY alone has BUSY rising.
driven_words=(0x00 0x01 0x02 0x04 0x08 0x10 0x1f)
driven_trigger='XXXR 0000'
driven_trigger_step=5
driven_step_ms=40
driven_clock=4
two_port_byte=0x50  # case 2's port at 0x378, told apart from QEMU's 0xd8

qemu_pids=()
fuse_pids=()
mounts=()
cleanup() {
    local pid mount
    for pid in "${qemu_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for mount in "${mounts[@]}"; do fusermount3 -u -q "$mount" 2>/dev/null || true; done
    for pid in "${fuse_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# start_fuse_port CASE STEP_MS BYTE...: the port file $runs/CASE/mnt/port.
start_fuse_port() {
    local name=$1 mount=$runs/$1/mnt
    shift
    mkdir -p "$mount"
    "$fuse_port" "$mount" "$@" 2>"$runs/$name/fuse.log" &
    fuse_pids+=($!)
    mounts+=("$mount")
    local i
    for i in $(seq 100); do
        [ -e "$mount/port" ] && break
        sleep 0.05
    done
    [ -e "$mount/port" ] || { echo "FAIL: $name: status_lines_fuse did not mount: $(cat "$runs/$name/fuse.log")"; exit 1; }
}

# boot CASE QEMU-PARALLEL-OPTIONS...: in the background, steps from
# $runs/CASE/steps.sh, console to $runs/CASE/console.
boot() {
    local name=$1
    shift
    mkdir -p "$runs/$name/extra"
    cp "$runs/$name/steps.sh" "$runs/$name/extra/steps.sh"
    (cd "$runs/$name/extra" && echo steps.sh | cpio -o -H newc --quiet) >"$runs/$name/steps.cpio"
    cat "$runs/base.cpio" "$runs/$name/steps.cpio" >"$runs/$name/initramfs"
    timeout 120 qemu-system-x86_64 -accel tcg -nographic -no-reboot -m 256 -smp 1 -nodefaults \
        -serial stdio -vga none -net none -kernel "$kernel/vmlinux" -initrd "$runs/$name/initramfs" \
        -append 'console=ttyS0 panic=-1 quiet' "$@" </dev/null >"$runs/$name/console" 2>&1 &
    qemu_pids+=($!)
}

for name in lpt1 two none driven; do mkdir -p "$runs/$name"; done

cat >"$runs/lpt1/steps.sh" <<EOF
step lpt1 zapla capture --input lpt1 --trigger 'XXX0 1011' --clock 1 --timeout 20 -o lpt1.dat
send lpt1 /tmp/lpt1.dat
echo 'root:x:0:0:root:/:/bin/sh' >/etc/passwd
echo 'zap:x:1000:1000:zap:/tmp:/bin/sh' >>/etc/passwd
printf 'root:x:0:\nlp:x:7:\nzap:x:1000:\n' >/etc/group
chmod 0600 /dev/parport0
step refused su zap -c "zapla capture --input lpt1 --trigger 'XXXX XXXX' --clock 1 --timeout 20 -o refused.dat"
chgrp lp /dev/parport0
chmod 0660 /dev/parport0
sed -i 's/^lp:x:7:\$/lp:x:7:zap/' /etc/group
step group su zap -c "zapla capture --input lpt1 --trigger 'XXXX XXXX' --clock 1 --timeout 20 -o group.dat"
send group /tmp/group.dat
(cd /tmp && exec zapla capture --input lpt1 --trigger 'XXXX X1XX' --clock 1 --timeout 60 -o holder.dat >/dev/null 2>/tmp/holder.err) &
holder=\$!
for i in \$(seq 200); do grep -q parport0 /tmp/holder.err 2>/dev/null && break; sleep 0.05; done
step busy zapla capture --input lpt1 --trigger 'XXXX XXXX' --clock 1 --timeout 20 -o busy.dat
kill -INT \$holder
wait
rmmod ppdev
step nodevice zapla capture --input lpt1 --trigger 'XXXX XXXX' --clock 1 --timeout 20 -o nodevice.dat
insmod /lib/modules/ppdev.ko
[ -x /bin/bench_parport_status_reads ] && step reads bench_parport_status_reads lpt1 2
EOF
boot lpt1 -parallel null

cat >"$runs/two/steps.sh" <<EOF
step lpt1 zapla capture --input lpt1 --trigger 'XXXX XXXX' --clock 1 --timeout 20 -o lpt1.dat
send lpt1 /tmp/lpt1.dat
step lpt2 zapla capture --input lpt2 --trigger 'XXXX XXXX' --clock 1 --timeout 20 -o lpt2.dat
send lpt2 /tmp/lpt2.dat
EOF
start_fuse_port two 1000 "$two_port_byte"
boot two -chardev "parallel,id=lpt1,path=$runs/two/mnt/port" -parallel chardev:lpt1 -parallel null

cat >"$runs/none/steps.sh" <<EOF
step named zapla capture --input lpt1 --trigger 'XXXX XXXX' --clock 1 --timeout 20 -o named.dat
step sim zapla capture --trigger 'XXXX XFXX' --clock 2 --timeout 20 -o sim.dat
send sim /tmp/sim.dat
EOF
boot none -parallel none

driven_bytes=()
for word in "${driven_words[@]}"; do driven_bytes+=("$(status_byte_for "$word")"); done
cat >"$runs/driven/steps.sh" <<EOF
step driven zapla capture --input lpt1 --trigger '$driven_trigger' --clock $driven_clock --timeout 30 -o driven.dat
send driven /tmp/driven.dat
[ -x /bin/bench_parport_status_reads ] && step reads bench_parport_status_reads lpt1 2
EOF
start_fuse_port driven "$driven_step_ms" "${driven_bytes[@]}"
boot driven -chardev "parallel,id=lpt1,path=$runs/driven/mnt/port" -parallel chardev:lpt1

for pid in "${qemu_pids[@]}"; do wait "$pid" || true; done
qemu_pids=()
for mount in "${mounts[@]}"; do fusermount3 -u -q "$mount" 2>/dev/null || true; done
mounts=()
for pid in "${fuse_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
fuse_pids=()
echo "guests: done ($(elapsed))"

# --- reading the results -------------------------------------------------

. "$here/guest_report.sh"

# csv_of CASE NAME: the data file the guest sent, as zapla-export's CSV.
csv_of() {
    local file=$runs/$1/$2.dat
    report "$1" | awk -v s="$2" '$1 == "file" && $2 == s { print $3 }' | base64 -d >"$file" 2>/dev/null || true
    if [ -s "$file" ] && "$bin/zapla-export" "$file" --csv "$file.csv" >/dev/null 2>&1; then cat "$file.csv"; fi
}

# late_said CASE STEP: how many samples the step's zapla said came late (0
# when it said nothing).
late_said() {
    stderr_of "$1" "$2" | sed -n 's/^zapla: \([0-9]*\) samples\{0,1\} late.*/\1/p' | tail -n 1 | grep . || echo 0
}

# simulator_verdict LATE: "ok ..." when the capture is the simulator's: chip
# select falls at the trigger and stays low for its 34 ms, and the serial
# line and the frame marker move. Exact SPI bits would need sampling the
# TCG guest does not keep (it delivers hundreds of samples late, thousands
# on a loaded host). A late delivery reads the simulator after its time, so
# each can move the chip select's count: the band around 34 ms widens by
# the capture's share of LATE samples.
simulator_verdict() {
    awk -F, -v late="${1:-0}" 'NR == 2 { period = $3 } NR == 3 { period = $3 - period }
    NR > 1 {
        clock = $2; cs = $7
        if (clock == -1) before = cs
        if (clock == 0) at = cs
        if (clock >= 0 && !ended) { if (cs == 0) low++; else ended = 1 }
        if (NR > 2 && $8 != serial) serialChanges++
        if (NR > 2 && $9 != frame) frameChanges++
        serial = $8; frame = $9
    } END {
        expected = 34 / period
        band = 0.3 + (NR > 1 ? late / (NR - 1) : 0)
        if (before != 1 || at != 0) { print "chip select " before ">" at " at the trigger, expected 1>0"; exit }
        if (low < (1 - band) * expected || low > (1 + band) * expected) {
            printf "chip select low for %d samples, expected about %.0f (%d samples late)\n", low, expected, late; exit
        }
        if (serialChanges < 20 || frameChanges < 2) {
            print "serial line changed " serialChanges " times, frame marker " frameChanges; exit
        }
        printf "ok chip select low %d samples (%.0f expected, %d samples late), %d serial and %d frame changes\n",
            low, expected, late, serialChanges, frameChanges
    }'
}

# sequence_verdict WORDS: "ok ..." when the capture runs through the steps
# in order with the trigger where the named step starts, else what is wrong.
sequence_verdict() {
    awk -F, -v words="$1" -v trigger="$driven_trigger_step" -v step_ms="$driven_step_ms" '
    BEGIN { n = split(words, w, " "); for (i = 1; i <= n; i++) place[w[i]] = i - 1 }
    NR == 2 { period = $3 }
    NR == 3 { period = $3 - period }
    NR > 1 {
        if ($2 == -1) before = $4
        if ($2 == 0) at = $4
        if (runs == 0 || $4 != value[runs]) { runs++; value[runs] = $4; length_of[runs] = 0 }
        length_of[runs]++
    }
    END {
        # The first and last runs are cut by the capture; the rest are
        # whole steps, each the one after the one before.
        for (r = 2; r < runs; r++) {
            if (!(value[r] in place)) { print "sample " value[r] " is no step of the sequence"; exit }
            if (r > 2 && place[value[r]] != (place[value[r - 1]] + 1) % n) {
                print "step " value[r] " follows " value[r - 1]; exit
            }
            steps++; lengths[steps] = length_of[r]
        }
        if (steps < 2 * n) { print "only " steps " whole steps captured"; exit }
        if (at != w[trigger + 1] || before != w[trigger]) {
            print "trigger on " before ">" at ", expected " w[trigger] ">" w[trigger + 1]; exit
        }
        for (i = 2; i <= steps; i++)
            for (j = i; j > 1 && lengths[j - 1] > lengths[j]; j--) { t = lengths[j]; lengths[j] = lengths[j - 1]; lengths[j - 1] = t }
        median = lengths[int((steps + 1) / 2)]
        expected = step_ms / period
        if (median < 0.6 * expected || median > 1.6 * expected) {
            printf "steps last %d samples, expected about %.0f\n", median, expected; exit
        }
        printf "ok %d steps, %d samples each (%.0f expected)\n", steps, median, expected
    }'
}

# expect_constant CASE STEP WORD: a full capture whose every sample is WORD.
expect_constant() {
    local summary
    summary=$(csv_of "$1" "$2" | awk -F, -v w="$3" 'NR > 1 { n++; if ($4 != w) { bad++; if (!first) first = $4 } }
        END { printf "%d %d %s", n, bad, first }')
    read -r rows bad first <<<"$summary"
    if [ "${rows:-0}" -lt 4097 ]; then fail "$1: $2 sent no full capture ($rows samples)"; return; fi
    [ "$bad" -eq 0 ] || fail "$1: $2: $bad of $rows samples are not $3 (first: $first)"
}

# 1: QEMU's own port at 0x378, and access as a user.
case_start 1 lpt1
if expect_step lpt1 lpt1 0; then
    expect_message lpt1 lpt1 /dev/parport0
    expect_constant lpt1 lpt1 "$(word_for 0xd8)"
fi
if [ -n "$(exit_of lpt1 refused)" ]; then
    expect_message lpt1 refused "/dev/parport0: permission denied"
else
    fail "lpt1: the step as a user without access never ran"
fi
if expect_step lpt1 group 0; then
    expect_message lpt1 group /dev/parport0
    expect_constant lpt1 group "$(word_for 0xd8)"
fi
# A port another capture holds (its trigger never fires) is busy at once:
# named on the command line, it is refused, never replaced by the simulator.
if expect_step lpt1 busy 1; then
    expect_message lpt1 busy "lpt1: /dev/parport0: busy"
fi
if [ -n "$(exit_of lpt1 nodevice)" ]; then
    expect_message lpt1 nodevice "/dev/parport0: no device node"
else
    fail "lpt1: the step without ppdev loaded never ran"
fi

case_end

# 2: two ports, named in the other order.
case_start 2 two
if expect_step two lpt1 0; then
    expect_message two lpt1 /dev/parport1
    expect_constant two lpt1 "$(word_for "$two_port_byte")"
fi
if expect_step two lpt2 0; then
    expect_message two lpt2 /dev/parport0
    expect_constant two lpt2 "$(word_for 0xd8)"
fi

case_end

# 3: no port: the simulator, named with the reason, and a capture of it.
case_start 3 none
if expect_step none named 1; then
    expect_message none named "lpt1: no such port on this machine"
fi
if expect_step none sim 0; then
    expect_message none sim "input: signal simulator (no LPT1 port)"
    verdict=$(csv_of none sim | simulator_verdict "$(late_said none sim)")
    case $verdict in
        ok*) echo "none: ${verdict#ok }" ;;
        *) fail "none: ${verdict:-no capture}" ;;
    esac
fi

case_end

# 4: the host-driven sequence, in order, with the trigger where BUSY rises.
case_start 4 driven
if expect_step driven driven 0; then
    words=""
    for word in "${driven_words[@]}"; do words+="$(printf '%04x' "$word") "; done
    verdict=$(csv_of driven driven | sequence_verdict "$words")
    case $verdict in
        ok*) echo "driven: ${verdict#ok }" ;;
        *) fail "driven: ${verdict:-no capture}" ;;
    esac
fi

case_end

for name in lpt1 driven; do
    figure=$(stdout_of "$name" reads | grep '^PPRSTATUS' || true)
    [ -n "$figure" ] && echo "$name: $figure (guest under TCG, not hardware)"
done
sed -n 's/^status_lines_fuse: /driven: host side: /p' "$runs/driven/fuse.log"

echo "hw: $failures failed ($(elapsed); consoles in $runs)"
[ "$failures" -eq 0 ]
