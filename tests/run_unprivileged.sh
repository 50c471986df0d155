#!/bin/sh
# Runs a test program as given, or as nobody when started as root: root
# writes through the file permissions that some tests set up to make a write
# fail. The program is copied where nobody can reach it, since the build
# folder may not be.
if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
program=$1
shift
place=$(mktemp -d) || exit 1
trap 'rm -rf "$place"' EXIT
chmod 755 "$place"
cp "$program" "$place/" || exit 1
cd "$place" || exit 1
setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups -- "$place/$(basename "$program")" "$@"
