#!/usr/bin/env bash
# The set-up and run commands against a recorder: apt-get, dpkg-query, id,
# sudo and cmake are stand-ins that log what they are asked, and the program
# is a stand-in that logs where it was started. Each case gets a fresh copy of
# the scripts, a fresh home folder and a PATH that holds only the tools the
# scripts may use, so a command they should not reach is not there.
# Usage: scripts_test.sh SOURCE-ROOT
set -uo pipefail
src="$(cd "${1:?usage: scripts_test.sh SOURCE-ROOT}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() # description, then a command that must succeed
{
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}

# The tools the scripts use, each a link to the real one.
tools=(bash sh env cat grep sed mkdir rm ln mv chmod mktemp realpath dirname iconv printf
       nproc tail id cp find stat sort cmp od tr head basename touch)
mkdir -p "$work/tools"
for t in "${tools[@]}"; do
  real="$(command -v "$t")" && ln -s "$real" "$work/tools/$t"
done

# Stand-ins. FAKE_INSTALLED=all makes every package present; FAKE_UID is what
# id -u answers; every call is logged to $FAKE_LOG.
mkdir -p "$work/fakes" "$work/fakes-sudo"
cat >"$work/fakes/dpkg-query" <<'EOF'
#!/bin/sh
[ "$FAKE_INSTALLED" = all ] && printf 'install ok installed'
exit 0
EOF
cat >"$work/fakes/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
EOF
cat >"$work/fakes/id" <<'EOF'
#!/bin/sh
[ "$1" = -u ] && { echo "$FAKE_UID"; exit 0; }
exec "$FAKE_REAL_ID" "$@"
EOF
cat >"$work/fakes-sudo/sudo" <<'EOF'
#!/bin/sh
echo "sudo $*" >>"$FAKE_LOG"
exec "$@"
EOF
# cmake: logs its arguments; a build makes a program that logs its folder
# and the settings file it finds there.
cat >"$work/fakes/cmake" <<'EOF'
#!/bin/sh
echo "cmake $*" >>"$FAKE_LOG"
if [ "$1" = -S ]; then mkdir -p "$4" && : >"$4/build.ninja"; exit 0; fi
dir="$2"
cat >"$dir/zibor" <<'PROG'
#!/bin/sh
echo "zibor started in $(pwd)" >>"$FAKE_LOG"
PROG
chmod +x "$dir/zibor"
EOF
chmod +x "$work/fakes/"* "$work/fakes-sudo/"*
rm -f "$work/tools/id"

# A fresh checkout copy and home; sets root, home, FAKE_LOG.
fresh()
{
  local n="$1"
  root="$work/case$n/checkout" home="$work/case$n/home"
  mkdir -p "$root/scripts" "$root/resources/desktop" "$home"
  cp "$src/scripts/setup" "$src/scripts/run" "$src/scripts/working-folder" "$root/scripts/"
  cp "$src/resources/desktop/zibor.png" "$root/resources/desktop/"
  export FAKE_LOG="$work/case$n/log"
  : >"$FAKE_LOG"
}

# Runs a script with the stand-ins; extra VAR=value words come first.
# with_sudo=1 puts sudo on the PATH.
run_with()
{
  local path="$work/fakes:$work/tools"
  [ "${with_sudo:-0}" = 1 ] && path="$work/fakes-sudo:$path"
  env -i PATH="$path" HOME="$home" FAKE_LOG="$FAKE_LOG" FAKE_REAL_ID="$(command -v id)" \
    FAKE_UID="${uid:-0}" FAKE_INSTALLED="${installed:-none}" DISPLAY=:99 "$@"
}

installs() { grep '^apt-get install' "$FAKE_LOG"; }
every_install_keeps_packages() { [ -n "$(installs)" ] && ! installs | grep -qv -- '--no-remove'; }
asks_for() { installs | tr ' ' '\n' | grep -qx -- "$1"; }
asks_for_none_of() { local p; for p in "$@"; do asks_for "$p" && return 1; done; return 0; }

test_packages=(googletest libgtest-dev libgmock-dev pulseaudio libasound2-plugins cups
               printer-driver-cups-pdf xvfb imagemagick qpdf poppler-utils weston pipewire xdotool)

# --- set-up: which packages, and never a removal ----------------------------
n=0
# mode | uid | sudo | display env | exit | must ask | must not ask
while IFS='|' read -r mode uid_ with display code must mustnot; do
  n=$((n + 1)); fresh "s$n"
  uid="$uid_" with_sudo="$with"
  # shellcheck disable=SC2086
  run_with $display bash "$root/scripts/setup" $mode >"$work/out" 2>"$work/err"
  got=$?
  what="setup '$mode' uid=$uid sudo=$with $display"
  check "$what: exit $code (got $got: $(cat "$work/err"))" [ "$got" -eq "$code" ]
  if [ "$code" -eq 0 ]; then
    check "$what: every install passes --no-remove" every_install_keeps_packages
    # shellcheck disable=SC2086
    for p in $must; do check "$what: asks for $p" asks_for "$p"; done
    # shellcheck disable=SC2086
    [ "$mustnot" = TEST ] && check "$what: asks for no test package" asks_for_none_of "${test_packages[@]}"
    # shellcheck disable=SC2086
    [ "$mustnot" != TEST ] && for p in $mustnot; do check "$what: does not ask for $p" asks_for_none_of "$p"; done
  fi
  [ "$with" = 1 ] && [ "$uid" != 0 ] &&
    check "$what: installs through sudo" grep -q '^sudo .*apt-get install .*--no-remove' "$FAKE_LOG"
done <<'CASES'
|0|0|DISPLAY=:99|0|qt6-base-dev cmake qt6-translations-l10n|TEST
|0|0|DISPLAY=:99|0||qt6-wayland
|0|0|WAYLAND_DISPLAY=wayland-0 DISPLAY=|0|qt6-wayland|TEST
|1000|1|DISPLAY=:99|0|qt6-base-dev|TEST
--tests|0|0|DISPLAY=:99|0|googletest libgtest-dev pulseaudio qt6-base-dev|
--tests|1000|1|DISPLAY=:99|0|googletest|
--fuzz|0|0|DISPLAY=:99|0|clang qt6-base-dev|TEST
--everything|0|0|DISPLAY=:99|2||
CASES

# Not root and no sudo: one line that names the command, and nothing run.
for mode in "" --tests; do
  fresh "nosudo$mode"; uid=1000 with_sudo=0
  # shellcheck disable=SC2086
  run_with bash "$root/scripts/setup" $mode >/dev/null 2>"$work/err"; got=$?
  check "no sudo '$mode': fails" [ "$got" -ne 0 ]
  check "no sudo '$mode': one line" [ "$(grep -c '' "$work/err")" -eq 1 ]
  check "no sudo '$mode': names the administrator's command" \
    grep -q 'administrator: apt-get update && apt-get install .*--no-remove .*qt6-base-dev' "$work/err"
  check "no sudo '$mode': runs no apt-get" [ ! -s "$FAKE_LOG" ]
done

# Everything present: apt is not asked at all.
fresh present; uid=1000 with_sudo=0 installed=all
run_with bash "$root/scripts/setup" --tests >/dev/null 2>&1
check "all present: exit 0 without apt" [ ! -s "$FAKE_LOG" ]
installed=none

# --- run: builds only the program and starts it in the working folder -------
listing() { (cd "$1" && find . -printf '%p %y %s %T@ %m\n' | sort); }

checkout() { (cd "$root" && find . -mindepth 1 -path ./build -prune -o -printf '%p %s %T@\n' | sort); }
fresh run1; uid=0
checkout_before="$(checkout)"
run_with bash "$root/scripts/run" >/dev/null 2>"$work/err"; got=$?
folder="$home/Documents/ZIBOR"
check "run: exit 0 ($(cat "$work/err"))" [ "$got" -eq 0 ]
check "run: configures without the tests" grep -q -- '^cmake -S .*-DZIBOR_TESTS=OFF' "$FAKE_LOG"
check "run: builds only the program" grep -q -- '^cmake --build .* --target zibor$' "$FAKE_LOG"
check "run: installs with --no-remove" every_install_keeps_packages
check "run: asks for no test package" asks_for_none_of "${test_packages[@]}"
check "run: the program starts in the working folder" grep -qx "zibor started in $folder" "$FAKE_LOG"
for sub in Data "Incomplete afnames" Rapporten Rapporten/PDF; do
  check "run: makes $sub" [ -d "$folder/$sub" ]
done
printf '[Settings]\r\ndatapath=%s\r\ntrpath=%s/Rapporten\r\n' "$folder" "$folder" >"$work/want.ini"
check "run: the settings file, CRLF" cmp -s "$folder/ZIBOR.ini" "$work/want.ini"
entry="$home/.local/share/applications/zibor.desktop"
check "run: leaves a menu entry" grep -qx "Exec=env \"ZIBOR_FOLDER=$folder\" \"$root/scripts/run\"" "$entry"
check "run: the entry's icon is there" \
  bash -c '[ -f "$(sed -n "s/^Icon=//p" "$1")" ]' _ "$entry"
check "run: nothing written in the checkout but the build" [ "$checkout_before" = "$(checkout)" ]

# A second start changes nothing; a hand-edited settings file survives it.
before="$(listing "$folder")"
run_with bash "$root/scripts/run" >/dev/null 2>&1
check "second run: the working folder unchanged" [ "$before" = "$(listing "$folder")" ]
printf '[Settings]\r\ndatapath=/srv/zibor\r\ntrpath=/srv/zibor/rapporten\r\n' >"$folder/ZIBOR.ini"
rmdir "$folder/Rapporten/PDF"
cp "$folder/ZIBOR.ini" "$work/edited.ini"
run_with bash "$root/scripts/run" >/dev/null 2>&1
check "edited settings survive" cmp -s "$folder/ZIBOR.ini" "$work/edited.ini"
check "an existing settings file means no folders are made" [ ! -e "$folder/Rapporten/PDF" ]

# The desktop's documents folder, and a folder of one's own.
fresh run2
mkdir -p "$home/.config"
printf '# written by the desktop\nXDG_DOCUMENTS_DIR="$HOME/Documenten"\n' >"$home/.config/user-dirs.dirs"
run_with bash "$root/scripts/run" >/dev/null 2>&1
check "user-dirs: Documenten" grep -qx "zibor started in $home/Documenten/ZIBOR" "$FAKE_LOG"
check "user-dirs: no Documents folder made" [ ! -e "$home/Documents" ]

fresh run3
own="$home/Mijn testen/café"
run_with ZIBOR_FOLDER="$own" bash "$root/scripts/run" >/dev/null 2>&1
check "ZIBOR_FOLDER: started there" grep -qx "zibor started in $own" "$FAKE_LOG"
printf '[Settings]\r\ndatapath=%s/Mijn testen/caf\351\r\ntrpath=%s/Mijn testen/caf\351/Rapporten\r\n' \
  "$home" "$home" >"$work/want.ini"
check "ZIBOR_FOLDER: the settings file holds é as one Windows-1252 byte" cmp -s "$own/ZIBOR.ini" "$work/want.ini"
check "ZIBOR_FOLDER: the menu entry starts the same folder" \
  grep -qx "Exec=env \"ZIBOR_FOLDER=$own\" \"$root/scripts/run\"" "$home/.local/share/applications/zibor.desktop"

fresh run4
bad="$home/Łódź"
run_with ZIBOR_FOLDER="$bad" bash "$root/scripts/run" >/dev/null 2>"$work/err"; got=$?
check "a folder name outside Windows-1252: refused" [ "$got" -ne 0 ]
check "a folder name outside Windows-1252: says why" grep -q 'ZIBOR_FOLDER' "$work/err"
check "a folder name outside Windows-1252: nothing made, nothing started" \
  bash -c '[ ! -e "$1" ] && ! grep -q "zibor started" "$2"' _ "$bad" "$FAKE_LOG"

# Characters a desktop entry must escape.
fresh run5
odd="$home/a \$b \"c\" 100%"
run_with ZIBOR_FOLDER="$odd" bash "$root/scripts/run" >/dev/null 2>&1
check "odd folder name: escaped in the entry" \
  grep -qxF 'Exec=env "ZIBOR_FOLDER='"$home"'/a \\$b \\"c\\" 100%%" "'"$root"'/scripts/run"' \
  "$home/.local/share/applications/zibor.desktop"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
