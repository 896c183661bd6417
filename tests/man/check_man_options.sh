#!/bin/sh
# Checks that the manual page of PROGRAM (NAME.1 or NAME.8 in MAN_FOLDER) names
# every option that `PROGRAM --help` shows, so that the two cannot drift apart.
#   check_man_options.sh PROGRAM MAN_FOLDER
set -u
program=$1
name=$(basename "$program")
page=$(ls "$2/$name".[18] 2>/dev/null | head -n 1)
[ -n "$page" ] || { echo "no manual page for $name in $2"; exit 1; }
help=$(QT_QPA_PLATFORM=offscreen "$program" --help) || { echo "$name --help failed"; exit 1; }
# Options stand after a space, a bracket, a bar or a comma: "-d", "--max-size".
options=$(printf '%s\n' "$help" |
    grep -oE '(^|[][ |,(])--?[A-Za-z][A-Za-z-]*' | sed 's/^[][ |,(]//' | sort -u)
# In roff a minus is written "\-".
text=$(sed 's/\\-/-/g' "$page")
status=0
for option in $options; do
    if ! printf '%s\n' "$text" | grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)"; then
        echo "$page does not name $option, which $name --help shows"
        status=1
    fi
done
exit $status
