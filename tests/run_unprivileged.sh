#!/bin/sh
# Runs a test program with a gtest filter as the user nobody when started as
# root, as CI is, and as it is otherwise: what the save, the configuration and
# the export do with files must hold where permissions bind too.
set -eu
program=$1
filter=$2
if [ "$(id -u)" != 0 ]; then
    exec "$program" --gtest_filter="$filter"
fi
as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
if ! $as_nobody test -x "$program"; then
    # The build folder is out of nobody's reach (a checkout under /root, say):
    # run copies of the programs from a folder nobody can enter.
    build=$(dirname "$program")
    copies=$(mktemp -d /tmp/zap-unprivileged.XXXXXX)
    trap 'rm -rf "$copies"' EXIT
    chmod 755 "$copies"
    for built in "$program" "$build/zapla" "$build/zapla-export"; do
        [ -e "$built" ] && cp "$built" "$copies/"
    done
    program=$copies/$(basename "$program")
    export ZAP_TEST_BINARY_DIR="$copies"
fi
cd /tmp
$as_nobody env HOME=/tmp "$program" --gtest_filter="$filter"
