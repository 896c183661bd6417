#!/bin/bash
# Runs the Ansible role deploy/ansible/roles/vorntest against localhost (local
# connection) with every system location of setup redirected into a throw-away
# sandbox, and checks the sandbox after each play:
#   install; install again (changed=0, nothing rewritten); absent (user data
#   kept); absent again (changed=0); a failing setup (the play fails with
#   setup's own message); an upgrade to a newer medium copied from the
#   controller, then the same and an older medium (changed=0); absent with
#   remove_data.
#
# usage: ansible_role_test.sh ROLES_DIR SAMPLE_MEDIUM SAMPLE_PAYLOAD SAMPLE_INI PACKAGE_MEDIUM
# Exit status 77 (skipped) when ansible-playbook is missing.
set -u

if ! command -v ansible-playbook >/dev/null 2>&1; then
  echo "SKIPPED: ansible-playbook is not installed (Debian package ansible-core;" \
       "scripts/install-deps installs it)"
  exit 77
fi
if [ $# -ne 5 ]; then
  echo "usage: $0 ROLES_DIR SAMPLE_MEDIUM SAMPLE_PAYLOAD SAMPLE_INI PACKAGE_MEDIUM" >&2
  exit 2
fi
ROLES_DIR=$(cd "$1" && pwd)
SAMPLE_MEDIUM=$2
SAMPLE_PAYLOAD=$3
SAMPLE_INI=$4
PACKAGE_MEDIUM=$5

SB=$(mktemp -d "${TMPDIR:-/tmp}/vorn-ansible-XXXXXX")
if [ -z "${VORN_KEEP_SANDBOX:-}" ]; then
  trap 'rm -rf "$SB"' EXIT
else
  echo "sandbox kept in $SB"
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Every location setup and regedit use, and Ansible's own temporary folders.
export VORN_SYSTEM_ROOT="$SB/root"
export HOME="$SB/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_DESKTOP_DIR="$HOME/Desktop"
export TMPDIR="$SB/tmp"
export ANSIBLE_LOCAL_TEMP="$SB/ansible-tmp"
export ANSIBLE_REMOTE_TEMP="$SB/ansible-tmp"
export ANSIBLE_ROLES_PATH="$ROLES_DIR"
export ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_CONFIG="$SB/ansible.cfg"
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES
mkdir -p "$VORN_SYSTEM_ROOT" "$HOME" "$TMPDIR" "$ANSIBLE_LOCAL_TEMP"
printf '[defaults]\ninterpreter_python = auto_silent\n' > "$ANSIBLE_CONFIG"

DIR="$SB/opt/VornTest"
KEY='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\VornTest'

# The media: A is the sample medium; B carries a higher version, a changed
# program and a new file; OLD a lower version; BROKEN a truncated cabinet.
cp -a "$SAMPLE_MEDIUM" "$SB/medium-a" || exit 1
make_medium() { # OUT VERSION NOTE
  local payload="$SB/payload-$2"
  rm -rf "$payload" && cp -a "$SAMPLE_PAYLOAD" "$payload" || return 1
  printf '\n# %s\n' "$3" >> "$payload/bin/change"
  mkdir -p "$payload/doc" && printf '%s\n' "$3" > "$payload/doc/notes.txt"
  sed "s/^Version=.*/Version=$2/" "$SAMPLE_INI" > "$SB/setup-$2.ini"
  local args=(--ini "$SB/setup-$2.ini" --payload "$payload" --out "$1"
              --licence "$(dirname "$SAMPLE_INI")/license.txt"
              --licence "$(dirname "$SAMPLE_INI")/license_en.txt")
  for p in setup regedit libvornFendra.so; do
    [ -e "$SAMPLE_MEDIUM/$p" ] && args+=(--program "$SAMPLE_MEDIUM/$p")
  done
  "$PACKAGE_MEDIUM" "${args[@]}" >"$SB/package-$2.log" 2>&1 ||
    { cat "$SB/package-$2.log"; return 1; }
}
VERSION_A=$(sed -n 's/^Version=\([0-9]*\).*/\1/p' "$SAMPLE_INI")
VERSION_B=$((VERSION_A + 1000))
VERSION_OLD=$((VERSION_A - 1000))
make_medium "$SB/controller-medium-b" "$VERSION_B" "version B" || { echo "cannot make medium B"; exit 1; }
make_medium "$SB/medium-old" "$VERSION_OLD" "older version" || { echo "cannot make the older medium"; exit 1; }
cp -a "$SAMPLE_MEDIUM" "$SB/medium-broken" || exit 1
cab="$SB/medium-broken/$(sed -n 's/^DataFile=\(.*\)$/\1/p' "$SAMPLE_INI" | tr -d '\r')"
truncate -s 200 "$cab" || exit 1

printf 'localhost ansible_connection=local\n' > "$SB/inventory"

# play NAME STATE MEDIUM [EXTRA YAML LINES...]: writes and runs a playbook;
# leaves its output in $SB/NAME.out and its exit status in $rc.
play() {
  local name=$1 state=$2 medium=$3
  shift 3
  {
    echo "- hosts: localhost"
    echo "  gather_facts: false"
    echo "  roles:"
    echo "    - role: vorntest"
    echo "      vars:"
    echo "        vorntest_state: $state"
    echo "        vorntest_medium: '$medium'"
    echo "        vorntest_dir: '$DIR'"
    echo "        vorntest_lang: en"
    echo "        vorntest_company: Ansible Test Lab"
    echo "        vorntest_email: lab@example.test"
    echo "        vorntest_tel: '+49 30 1234'"
    echo "        vorntest_environment:"
    for v in VORN_SYSTEM_ROOT HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CONFIG_HOME \
             XDG_CACHE_HOME XDG_DESKTOP_DIR TMPDIR; do
      echo "          $v: '${!v}'"
    done
    for line in "$@"; do echo "        $line"; done
  } > "$SB/$name.yml"
  (cd "$SB" && ansible-playbook -i inventory "$name.yml") > "$SB/$name.out" 2>&1
  rc=$?
}
recap() { # NAME FIELD: the number in the play recap
  sed -n "s/^localhost[[:space:]]*:.* $2=\([0-9]*\).*/\1/p" "$SB/$1.out"
}
expect_play() { # NAME WANT_RC CHANGED(n|0|any)
  local name=$1 want=$2 changed
  changed=$(recap "$name" changed)
  if [ "$rc" -ne "$want" ]; then
    fail "$name: ansible-playbook exit status $rc, expected $want"; cat "$SB/$name.out"; return
  fi
  case $3 in
    0) [ "$changed" = 0 ] || { fail "$name: changed=$changed, expected 0"; cat "$SB/$name.out"; return; } ;;
    n) [ -n "$changed" ] && [ "$changed" -gt 0 ] ||
         { fail "$name: changed=$changed, expected a change"; cat "$SB/$name.out"; return; } ;;
  esac
  pass "$name: exit status $rc, changed=$changed"
}
regedit_a() { "$SB/medium-a/regedit" "$@"; }
entry_value() { regedit_a query "$KEY" "$1" 2>/dev/null | sed -n "2s/^    $1    REG_SZ    //p"; }
record_version() { sed -n 's/^version \([0-9]*\)$/\1/p' "$DIR/uninstall/record.txt" 2>/dev/null; }

# --- 1. install ---------------------------------------------------------------
play install present "$SB/medium-a"
expect_play install 0 n
[ -x "$DIR/bin/change" ] && pass "install: bin/change installed" || fail "install: no $DIR/bin/change"
[ "$(record_version)" = "$VERSION_A" ] && pass "install: record has version $VERSION_A" ||
  fail "install: record version '$(record_version)', expected $VERSION_A"
[ "$(entry_value InstallLocation)" = "$DIR/" ] && pass "install: uninstall entry names $DIR/" ||
  fail "install: uninstall entry InstallLocation '$(entry_value InstallLocation)'"
[ -n "$(entry_value QuietUninstallString)" ] || fail "install: no QuietUninstallString"
grep -aq 'Ansible Test Lab' "$DIR/vornsetting.tvo" && grep -aq 'lab@example.test' "$DIR/vornsetting.tvo" &&
  grep -aq '+49 30 1234' "$DIR/vornsetting.tvo" && pass "install: user details in vornsetting.tvo" ||
  fail "install: company, e-mail or telephone missing from vornsetting.tvo"

# --- 2. the same again: nothing runs ------------------------------------------
record_before=$(sha256sum "$DIR/uninstall/record.txt" "$DIR/vornsetting.tvo")
stamp_before=$(stat -c %Y.%i "$DIR/uninstall/record.txt")
play again present "$SB/medium-a"
expect_play again 0 0
[ "$(sha256sum "$DIR/uninstall/record.txt" "$DIR/vornsetting.tvo")" = "$record_before" ] &&
  [ "$(stat -c %Y.%i "$DIR/uninstall/record.txt")" = "$stamp_before" ] &&
  pass "again: record and settings untouched" || fail "again: the record or settings were rewritten"

# --- 3. absent: product goes, user data stays ---------------------------------
db=$(cd "$DIR" && find . -iname '*.mdb' | head -n 1)
[ -n "$db" ] || fail "install: no testing-record database installed"
printf 'measured by the user\n' >> "$DIR/$db"
play absent absent "$SB/medium-a"
expect_play absent 0 n
[ ! -e "$DIR/bin/change" ] && pass "absent: bin/change removed" || fail "absent: $DIR/bin/change still there"
[ ! -e "$DIR/uninstall/record.txt" ] && pass "absent: install record removed" || fail "absent: record still there"
if regedit_a query "$KEY" >/dev/null 2>"$SB/query.err"; then
  fail "absent: uninstall entry still there"
elif grep -q 'no key' "$SB/query.err"; then pass "absent: uninstall entry removed"
else fail "absent: regedit query failed: $(cat "$SB/query.err")"; fi
[ -e "$DIR/$db" ] && grep -aq 'measured by the user' "$DIR/$db" && [ -e "$DIR/vornsetting.tvo" ] &&
  pass "absent: database and vornsetting.tvo kept" || fail "absent: user data was removed"

play absent-again absent "$SB/medium-a"
expect_play absent-again 0 0

# --- 4. setup fails: the play fails with setup's message ----------------------
"$SB/medium-broken/setup" --unattended --dir "$SB/direct-run" --lang en >"$SB/direct.out" 2>"$SB/direct.err"
direct_rc=$?
reason=$(grep -v '^[[:space:]]*$' "$SB/direct.err" | head -n 1)
play broken present "$SB/medium-broken"
if [ "$direct_rc" -eq 0 ] || [ -z "$reason" ]; then
  fail "broken: setup itself did not fail on a truncated cabinet (status $direct_rc)"
elif [ "$rc" -eq 0 ]; then
  fail "broken: the play succeeded"; cat "$SB/broken.out"
elif grep -qF "setup exited with status $direct_rc" "$SB/broken.out" &&
     grep -qF -- "$(printf '%s' "$reason" | cut -c1-60)" "$SB/broken.out"; then
  pass "broken: play failed with setup's status and message"
else
  fail "broken: setup's message '$reason' not in the play's output"; cat "$SB/broken.out"
fi
[ ! -e "$DIR/uninstall/record.txt" ] || fail "broken: an install record was left"

# --- 5. upgrade from a medium copied from the controller ----------------------
# Into a fresh folder, so that the removal with remove_data below meets only
# what these installations made (the first folder still holds the user data
# kept above).
DIR="$SB/opt2/VornTest"
play up-a present "$SB/medium-a"
expect_play up-a 0 n
play up-b present "$SB/target-medium-b" "vorntest_medium_src: '$SB/controller-medium-b'"
expect_play up-b 0 n
[ "$(record_version)" = "$VERSION_B" ] && pass "up-b: record has version $VERSION_B" ||
  fail "up-b: record version '$(record_version)', expected $VERSION_B"
grep -q 'version B' "$DIR/doc/notes.txt" 2>/dev/null && grep -aq '# version B' "$DIR/bin/change" &&
  pass "up-b: files of version B installed" || fail "up-b: version B's files missing"
play up-b-again present "$SB/target-medium-b" "vorntest_medium_src: '$SB/controller-medium-b'"
expect_play up-b-again 0 0
play up-old present "$SB/medium-old"
expect_play up-old 0 0
[ "$(record_version)" = "$VERSION_B" ] && ! grep -q 'older version' "$DIR/doc/notes.txt" &&
  pass "up-old: version B stays" || fail "up-old: the older medium was installed over version B"

# --- 6. absent with remove_data, without a medium on the target ---------------
play purge absent "$SB/no-medium-here" "vorntest_remove_data: true" \
  "vorntest_regedit: '$SB/medium-a/regedit'"
expect_play purge 0 n
if [ -e "$DIR" ] && [ -n "$(find "$DIR" -mindepth 1 -print -quit)" ]; then
  fail "purge: left in $DIR: $(cd "$DIR" && find . -mindepth 1 | head -n 5 | tr '\n' ' ')"
else
  pass "purge: nothing left in $DIR"
fi
regedit_a query "$KEY" >/dev/null 2>&1 && fail "purge: uninstall entry still there" ||
  pass "purge: uninstall entry removed"

# --- 7. absent with neither medium nor regedit: the kept uninstaller ----------
play again-a present "$SB/medium-a"
expect_play again-a 0 n
play bare absent "$SB/no-medium-here"
expect_play bare 0 n
[ ! -e "$DIR/bin/change" ] && [ ! -e "$DIR/uninstall/record.txt" ] &&
  pass "bare: product removed through DIR/uninstall/setup" || fail "bare: product still installed"
regedit_a query "$KEY" >/dev/null 2>&1 && fail "bare: uninstall entry still there" ||
  pass "bare: uninstall entry removed"
[ -e "$DIR/vornsetting.tvo" ] && pass "bare: vornsetting.tvo kept" || fail "bare: user data removed"

echo
if [ "$failures" -eq 0 ]; then echo "ansible role: all checks passed"; exit 0; fi
echo "ansible role: $failures check(s) failed"
exit 1
