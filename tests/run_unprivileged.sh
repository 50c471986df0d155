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
    echo "nobody cannot run $program: build in a directory that others may enter" >&2
    exit 1
fi
cd /tmp
exec $as_nobody env HOME=/tmp "$program" --gtest_filter="$filter"
