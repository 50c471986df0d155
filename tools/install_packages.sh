#!/bin/sh
# What `make run` (with "run") and `make test` (with "test") need from
# Debian, installed through apt-get when missing: as root, else through sudo,
# else the one command to run is printed. A machine that has everything
# installs nothing. ZAP_NO_INSTALL=1 only says what is missing.
set -eu

required="cmake g++ make pkg-config libpng-dev"
# Without these ZAP builds and runs, without protocol decoders or without
# libsigrok's devices and files.
optional="libsigrokdecode-dev libsigrok-dev"
if [ "${1:-run}" = test ]; then
    required="$required libgtest-dev tmux"
    # The interoperability tests compare with it; they say so and skip without it.
    optional="$optional sigrok-cli"
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "zap: not a Debian system: install $required $optional (or their equivalents) yourself" >&2
    exit 0
fi

missing() {
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$package"
    done
}
absent_required=$(missing $required)
absent_optional=$(missing $optional)
absent="$absent_required$absent_optional"
[ -z "$absent" ] && exit 0

if [ "$(id -u)" = 0 ]; then
    runner=""
elif command -v sudo >/dev/null 2>&1; then
    runner="sudo"
else
    runner="none"
fi
if [ "${ZAP_NO_INSTALL:-}" = 1 ] || [ "$runner" = none ]; then
    echo "zap: missing:$absent; install them with: sudo apt-get install$absent" >&2
    [ -z "$absent_required" ] && exit 0
    exit 1
fi

echo "zap: installing$absent (apt-get)" >&2
# A fresh machine may not have read its package lists yet.
if ! $runner apt-get install -y $absent; then
    $runner apt-get update && $runner apt-get install -y $absent || {
        echo "zap: could not install$absent; install them with: sudo apt-get install$absent" >&2
        [ -z "$(missing $required)" ] && exit 0
        exit 1
    }
fi
