#!/bin/bash
# Runs the completion functions of COMPLETION_FOLDER on a table of command lines
# and checks what they offer. PROGRAM_FOLDER holds fendra, which makes the
# cabinet used here and lists it for extract's names. Exit 77 (skipped) without
# bash-completion.
#   check_completion.sh COMPLETION_FOLDER PROGRAM_FOLDER
set -u
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "bash-completion is not installed"; exit 77; }
completions=$1
export PATH="$2:$PATH"
# shellcheck disable=SC1090
source "$framework"
for file in "$completions"/*; do source "$file"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p payload/docs out
echo a >payload/readme.txt
echo b >"payload/docs/my notes.txt"
touch notes.txt other.cab
fendra create data.cab -C payload . >/dev/null || { echo "fendra create failed"; exit 1; }

# offers LINE EXPECTED...: completes LINE (the cursor at its end) and checks that
# each EXPECTED word is offered; a word "!X" must not be.
failures=0
offers() {
    local line=$1 function
    shift
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    function=$(complete -p "${COMP_WORDS[0]}" | sed -E 's/.*-F ([^ ]+).*/\1/')
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local want got
    for want in "$@"; do
        got=no
        for reply in "${COMPREPLY[@]}"; do [[ $reply == "${want#!}" ]] && got=yes; done
        if [[ $want == !* && $got == yes ]] || [[ $want != !* && $got == no ]]; then
            echo "'$line': ${want} expected; offered: ${COMPREPLY[*]}"
            failures=$((failures + 1))
        fi
    done
}

offers 'fendra ' list test extract create --help --version
offers 'fendra ex' extract '!list'
offers 'fendra list ' data.cab other.cab '!notes.txt'
offers 'fendra test d' data.cab
offers 'fendra list data.cab --' --long --encoding '!-d'
offers 'fendra extract data.cab -' -d -p --encoding
offers 'fendra extract data.cab ' readme.txt 'docs/my notes.txt'
offers 'fendra extract -d out data.cab do' 'docs/my notes.txt' '!readme.txt'
offers 'fendra extract data.cab -d ' out payload '!notes.txt'
offers 'fendra create x.cab -m ' stored mszip lzx:15 lzx:21 quantum:10 quantum:21
offers 'fendra create x.cab -m lzx:2' 21 '!lzx:21'
offers 'fendra create x.cab --' --max-size --follow-symlinks --method
offers 'fendra list data.cab --encoding ' 936 1252
offers 'regedit ' query
offers 'regedit -' -s -e --help --version
offers 'regedit query ' 'HKEY_LOCAL_MACHINE\' 'HKEY_CURRENT_USER\'
offers 'package-medium --' --ini --payload --out --licence --program --method --version
offers 'package-medium --method quantum:1' 10 19 '!21'
offers 'package-medium --payload ' out payload '!notes.txt'

[ "$failures" -eq 0 ]
