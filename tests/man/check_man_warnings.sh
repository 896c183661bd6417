#!/bin/sh
# Formats each manual page given as man does for a reader at 80 columns and fails
# when man or groff has anything to say about it. Exit 77 (skipped) without man.
set -u
command -v man >/dev/null 2>&1 || { echo "man is not installed"; exit 77; }
status=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        printf '%s:\n%s\n' "$page" "$warnings"
        status=1
    fi
done
exit $status
