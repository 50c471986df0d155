#!/bin/busybox sh
# /init of the test guests: load the modules /lib/modules/load names, one
# a line with its parameters, run /steps.sh, report on the serial console,
# power off. Every line meant for the host starts with "@@ZAP " so kernel
# messages in between do not confuse it:
#   @@ZAP step NAME exit CODE      then its output as
#   @@ZAP out NAME LINE            (stdout) and
#   @@ZAP err NAME LINE            (stderr)
#   @@ZAP time NAME SECONDS        and how long it took
#   @@ZAP file NAME BASE64LINE     a file, base64, in order
#   @@ZAP done                     /steps.sh ran to its end
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /tmp
while read -r module parameters; do
    insmod /lib/modules/$module.ko $parameters || echo "@@ZAP error insmod $module failed"
done </lib/modules/load

# step NAME COMMAND...: run it in /tmp and report its exit code and output.
step() {
    name=$1
    shift
    read -r began rest </proc/uptime
    (cd /tmp && "$@") >/tmp/$name.out 2>/tmp/$name.err </dev/null
    code=$?
    read -r ended rest </proc/uptime
    echo "@@ZAP step $name exit $code"
    sed "s/^/@@ZAP out $name /" /tmp/$name.out
    # Progress lines rewritten in place end in carriage returns.
    tr '\r' '\n' </tmp/$name.err | sed "/^$/d; s/^/@@ZAP err $name /"
    echo "@@ZAP time $name $(echo "$ended $began" | awk '{ printf "%.2f", $1 - $2 }')"
}

# send NAME FILE: the file's bytes, base64 encoded.
send() {
    [ -f "$2" ] && base64 "$2" | sed "s/^/@@ZAP file $1 /"
}

. /steps.sh
echo "@@ZAP done"
poweroff -f
