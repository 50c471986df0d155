# The emulated analyzers inside the guest, sourced by /steps.sh (busybox sh,
# after /init's step and send). Each board is a USB gadget on its own
# dummy_udc, so its own bus, with fx2lafw_gadget behind its FunctionFS:
#   board NAME UDC VENDOR PRODUCT [MANUFACTURER PRODUCT-NAME]
#                                make it (not yet plugged in); without
#                                the names, those of a loaded fx2lafw
#   board_start NAME [OPTION...] (re)start its emulator and plug it in
#   board_unplug NAME / board_plug NAME
#   background NAME COMMAND...   run a command as step NAME, not waiting
#   finish NAME                  wait for it and report it as step does,
#                                and mark NAME_ended
#   streams NAME                 how many captures its emulator has started
#   wait_for_stream NAME COUNT   until the emulator starts capture COUNT + 1
#   send_packed NAME FILE        as send, gzip before base64 ("@@ZAP gzip")
#   mark EVENT                   "@@ZAP mark EVENT UPTIME"
# Emulator logs are in /tmp/NAME.gadget.log.
gadgets=/sys/kernel/config/usb_gadget
mount -t configfs configfs /sys/kernel/config

mark() {
    read -r now rest </proc/uptime
    echo "@@ZAP mark $1 $now"
}

# until COMMAND... succeeds, 10 s at most
wait_until() {
    tries=200
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}

board() {
    g=$gadgets/$1
    mkdir -p "$g/strings/0x409" "$g/configs/c.1" "$g/functions/ffs.$1"
    echo "$3" >"$g/idVendor"
    echo "$4" >"$g/idProduct"
    echo 0x0200 >"$g/bcdUSB"
    # With the names of a loaded fx2lafw libsigrok uploads no firmware.
    echo "${5:-sigrok}" >"$g/strings/0x409/manufacturer"
    echo "${6:-fx2lafw}" >"$g/strings/0x409/product"
    ln -s "$g/functions/ffs.$1" "$g/configs/c.1/"
    mkdir -p "/dev/ffs.$1"
    mount -t functionfs "$1" "/dev/ffs.$1"
    echo "dummy_udc.$2" >"/tmp/$1.udc"
    # dummy_udc.N is the device side of bus N + 1.
    echo $(($2 + 1)) >"/tmp/$1.bus"
}

# configured, and its node made (001 is the root hub)
board_enumerated() {
    bus=$(cat "/tmp/$1.bus")
    [ -e "/sys/bus/usb/devices/$bus-1:1.0" ] || return 1
    for node in "/dev/bus/usb/00$bus"/*; do
        [ -e "$node" ] && [ "${node##*/}" != 001 ] && return 0
    done
    return 1
}
board_gone() { [ ! -e "/sys/bus/usb/devices/$(cat "/tmp/$1.bus")-1" ]; }

board_plug() {
    cat "/tmp/$1.udc" >"$gadgets/$1/UDC" || return 1
    wait_until board_enumerated "$1" || { echo "@@ZAP error board $1 did not enumerate"; return 1; }
}

board_unplug() {
    [ -n "$(cat "$gadgets/$1/UDC")" ] || return 0
    echo "" >"$gadgets/$1/UDC"
    wait_until board_gone "$1" || echo "@@ZAP error board $1 is still on its bus"
}

board_start() {
    name=$1
    shift
    board_unplug "$name"
    if [ -f "/tmp/$name.gadget.pid" ]; then
        kill "$(cat "/tmp/$name.gadget.pid")" 2>/dev/null
        wait "$(cat "/tmp/$name.gadget.pid")" 2>/dev/null
    fi
    fx2lafw_gadget "/dev/ffs.$name" "$@" 2>>"/tmp/$name.gadget.log" &
    echo $! >"/tmp/$name.gadget.pid"
    # The endpoint files appear once it has written its descriptors.
    wait_until [ -e "/dev/ffs.$name/ep4" ] || { echo "@@ZAP error emulator $name did not start"; return 1; }
    board_plug "$name"
}

background() {
    name=$1
    shift
    read -r began rest </proc/uptime
    echo "$began" >"/tmp/$name.began"
    (cd /tmp && exec "$@") >"/tmp/$name.out" 2>"/tmp/$name.err" </dev/null &
    echo $! >"/tmp/$name.pid"
}

finish() {
    name=$1
    wait "$(cat "/tmp/$name.pid")"
    code=$?
    read -r ended rest </proc/uptime
    echo "@@ZAP mark ${name}_ended $ended"
    echo "@@ZAP step $name exit $code"
    sed "s/^/@@ZAP out $name /" "/tmp/$name.out"
    tr '\r' '\n' <"/tmp/$name.err" | sed "/^$/d; s/^/@@ZAP err $name /"
    echo "@@ZAP time $name $(echo "$ended $(cat "/tmp/$name.began")" | awk '{ printf "%.2f", $1 - $2 }')"
}

streams() { grep -c ' start: ' "/tmp/$1.gadget.log"; }
streams_above() { [ "$(streams "$1")" -gt "$2" ]; }
wait_for_stream() {
    wait_until streams_above "$1" "$2" || echo "@@ZAP error board $1 was never started"
}

# The patterns repeat within gzip's window, so a capture packs small.
send_packed() {
    [ -f "$2" ] && gzip -c "$2" | base64 | sed "s/^/@@ZAP gzip $1 /"
}
