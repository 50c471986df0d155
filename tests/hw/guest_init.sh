#!/bin/busybox sh
# /init of the test guest: load the parport drivers, run /steps.sh, report
# on the serial console, power off. Every line meant for the host starts
# with "@@ZAP " so kernel messages in between do not confuse it:
#   @@ZAP step NAME exit CODE      then its output as
#   @@ZAP out NAME LINE            (stdout) and
#   @@ZAP err NAME LINE            (stderr)
#   @@ZAP file NAME BASE64LINE     a file, base64, in order
#   @@ZAP done                     /steps.sh ran to its end
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp
for module in parport parport_pc ppdev; do
    insmod /lib/modules/$module.ko || echo "@@ZAP error insmod $module failed"
done

# step NAME COMMAND...: run it in /tmp and report its exit code and output.
step() {
    name=$1
    shift
    (cd /tmp && "$@") >/tmp/$name.out 2>/tmp/$name.err </dev/null
    echo "@@ZAP step $name exit $?"
    sed "s/^/@@ZAP out $name /" /tmp/$name.out
    # Progress lines rewritten in place end in carriage returns.
    tr '\r' '\n' </tmp/$name.err | sed "/^$/d; s/^/@@ZAP err $name /"
}

# send NAME FILE: the file's bytes, base64 encoded.
send() {
    [ -f "$2" ] && base64 "$2" | sed "s/^/@@ZAP file $1 /"
}

. /steps.sh
echo "@@ZAP done"
poweroff -f
