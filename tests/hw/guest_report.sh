# shellcheck shell=bash
# Reading what the test guests report on the serial console (the protocol
# of tests/hw/guest_init.sh), shared by the QEMU tests (sourced). CASE is a
# boot: its console is $runs/CASE/console.

# The markers may follow the firmware's or the kernel's text on a line.
report() { tr -d '\r' <"$runs/$1/console" | sed -n 's/^.*@@ZAP //p'; }
exit_of() { report "$1" | awk -v s="$2" '$1 == "step" && $2 == s && $3 == "exit" { print $4 }'; }
stderr_of() { report "$1" | awk -v s="$2" '$1 == "err" && $2 == s { sub(/^err [^ ]+ /, ""); print }'; }
stdout_of() { report "$1" | awk -v s="$2" '$1 == "out" && $2 == s { sub(/^out [^ ]+ /, ""); print }'; }

failures=0
case_start() {
    case_name="case $1 ($2)"
    case_failures=$failures
}
case_end() {
    if [ "$failures" -eq "$case_failures" ]; then echo "$case_name: ok"; else echo "$case_name: FAILED"; fi
}
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# expect_step CASE STEP CODE: the step ran and ended with CODE.
expect_step() {
    local code
    code=$(exit_of "$1" "$2")
    if [ -z "$code" ]; then
        fail "$1: step $2 never ran (console: $runs/$1/console)"
        tail -5 "$runs/$1/console" | sed 's/^/    /'
        return 1
    fi
    [ "$code" = "$3" ] || { fail "$1: $2 exited $code, expected $3: $(stderr_of "$1" "$2" | head -2)"; return 1; }
}
expect_message() {  # CASE STEP TEXT: stderr or stdout mentions TEXT
    { stderr_of "$1" "$2"; stdout_of "$1" "$2"; } | grep -qF -- "$3" ||
        fail "$1: $2 does not say '$3': $(stderr_of "$1" "$2" | head -3)"
}
