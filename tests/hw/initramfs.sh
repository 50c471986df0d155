# shellcheck shell=bash
# Building the QEMU tests' initramfs, shared by them (sourced).
#   add_program ROOT PROGRAM   PROGRAM into ROOT/bin, stripped, with every
#                              shared library ldd names at its own path
add_program() {
    local root=$1 program=$2 library
    strip -o "$root/bin/$(basename "$program")" "$program" 2>/dev/null || cp "$program" "$root/bin/"
    for library in $(ldd "$program" 2>/dev/null | awk '/=> \// { print $3 } /^[[:space:]]*\/[^ ]+ \(0x/ { print $1 }'); do
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done
}
