# shellcheck shell=bash
# Debian's kernel for the QEMU tests, shared by them: sourced by each, which
# first defines missing REASON (a skip, or a failure in CI).
#   fetch_kernel WORK   makes WORK/kernel/vmlinux and WORK/kernel/modules/*.ko
# It is fetched once with apt-get download (never installed) with every
# module any of the tests loads, so one cache serves them all.

kernel_modules=(
    parport parport_pc ppdev
    usb-common usbcore udc-core dummy_hcd configfs libcomposite usb_f_fs
)

# The ELF inside a bzImage boots through QEMU's PVH entry in half the time.
unpack_elf() {
    local image=$1 out=$2 offset
    for offset in $(LC_ALL=C grep -aboP '\xfd7zXZ\x00' "$image" | cut -d: -f1); do
        tail -c +$((offset + 1)) "$image" | xz -dc >"$out" 2>/dev/null || true
        [ "$(head -c 4 "$out" | od -An -c | tr -d ' ')" = '177ELF' ] && return 0
    done
    return 1
}

kernel_is_cached() {
    local kernel=$1 module
    [ -s "$kernel/vmlinux" ] || return 1
    for module in "${kernel_modules[@]}"; do
        [ -s "$kernel/modules/$module.ko" ] || return 1
    done
}

download_kernel() {
    local kernel=$1 package fresh patterns=() module file
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
    [ -n "$package" ] || missing "apt-cache cannot resolve linux-image-amd64"
    fresh=$kernel.new
    rm -rf "$fresh"
    mkdir -p "$fresh/modules"
    (cd "$fresh" && apt-get download -qq "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    compgen -G "$fresh/*.deb" >/dev/null || missing "apt-get download $package failed"
    for module in "${kernel_modules[@]}"; do patterns+=("*/$module.ko*"); done
    dpkg-deb --fsys-tarfile "$fresh"/*.deb | tar -x -C "$fresh" --wildcards './boot/vmlinuz-*' "${patterns[@]}"
    for module in "${kernel_modules[@]}"; do
        file=$(find "$fresh" -name "$module.ko*" -path '*/modules/*/kernel/*' | head -1)
        [ -n "$file" ] || missing "$package has no $module module"
        case $file in
            *.xz) xz -dc "$file" >"$fresh/modules/$module.ko" ;;
            *.zst) zstd -qdc "$file" >"$fresh/modules/$module.ko" ;;
            *) cp "$file" "$fresh/modules/$module.ko" ;;
        esac
    done
    if unpack_elf "$fresh"/boot/vmlinuz-* "$fresh/vmlinux"; then :; else cp "$fresh"/boot/vmlinuz-* "$fresh/vmlinux"; fi
    echo "$package" >"$fresh/package"
    rm -rf "${fresh:?}"/*.deb "${fresh:?}/boot" "${fresh:?}/lib" "${fresh:?}/usr"
    rm -rf "$kernel"
    mv "$fresh" "$kernel"
}

fetch_kernel() {
    local work=$1 kernel=$1/kernel started=$SECONDS
    mkdir -p "$work"
    # Tests running at once wait for the one that fetches.
    exec 8>"$work/kernel.lock"
    flock 8
    if kernel_is_cached "$kernel"; then
        echo "kernel: cached $(cat "$kernel/package")"
    else
        download_kernel "$kernel"
        echo "kernel: fetched $(cat "$kernel/package") ($((SECONDS - started)) s)"
    fi
    flock -u 8
    exec 8>&-
}
