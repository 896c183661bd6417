#!/bin/sh
# Checks each PROGRAM against the conventions of GNU and Debian:
#   --version, -V   exit 0; first line on standard output "NAME (PROJECT) VERSION";
#                   nothing on standard error
#   --help, -h      exit 0; the usage on standard output; nothing on standard error
#   a bad option    exit 2; nothing on standard output; the reason on standard error
#   check_conventions.sh PROJECT VERSION PROGRAM...
set -u
project=$1
version=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Keeps the programs' registry stores and state away from the user's.
export HOME="$work" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"

failures=0
fail() {
    echo "$*"
    failures=$((failures + 1))
}

# run PROGRAM ARGUMENT: sets status, out, err.
run() {
    "$1" "$2" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

for program in "$@"; do
    name=$(basename "$program")
    for option in --version -V; do
        run "$program" "$option"
        [ "$status" -eq 0 ] || fail "$name $option: exit status $status"
        first=$(printf '%s\n' "$out" | head -n 1)
        [ "$first" = "$name ($project) $version" ] || fail "$name $option: printed '$first'"
        [ -z "$err" ] || fail "$name $option: wrote to standard error: $err"
    done
    for option in --help -h; do
        run "$program" "$option"
        [ "$status" -eq 0 ] || fail "$name $option: exit status $status"
        printf '%s\n' "$out" | head -n 1 | grep -qi '^usage: ' ||
            fail "$name $option: no usage on standard output"
        [ -z "$err" ] || fail "$name $option: wrote to standard error: $err"
    done
    run "$program" --no-such-option
    [ "$status" -eq 2 ] || fail "$name --no-such-option: exit status $status"
    [ -z "$out" ] || fail "$name --no-such-option: wrote to standard output: $out"
    [ -n "$err" ] || fail "$name --no-such-option: said nothing on standard error"
done
[ "$failures" -eq 0 ]
