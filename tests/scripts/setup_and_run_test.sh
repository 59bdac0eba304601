#!/usr/bin/env bash
# The set-up and run commands against the recorder of lib.sh: which packages
# are asked for, and where the program starts.
# Usage: setup_and_run_test.sh SOURCE-ROOT
source "$(dirname "$0")/lib.sh" "$@"

installs() { grep '^apt-get install' "$FAKE_LOG"; }
every_install_keeps_packages() { [ -n "$(installs)" ] && ! installs | grep -qv -- '--no-remove'; }
asks_for() { installs | tr ' ' '\n' | grep -qx -- "$1"; }
asks_for_none_of() { local p; for p in "$@"; do asks_for "$p" && return 1; done; return 0; }

test_packages=(googletest libgtest-dev libgmock-dev pulseaudio libasound2-plugins cups
               printer-driver-cups-pdf xvfb imagemagick qpdf poppler-utils weston pipewire xdotool
               xdg-user-dirs fusefat exfat-fuse dosfstools exfatprogs)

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

# Sudo that needs a password and no terminal to ask it on (a start from the
# menu): the administrator's command, and sudo never left waiting. With a
# terminal (script(1) gives one) sudo asks as usual.
extra_tools script
fresh sudo-asks; uid=1000 with_sudo=1 sudo_asks=1
run_with bash "$root/scripts/setup" </dev/null >/dev/null 2>"$work/err"; got=$?
check "sudo asks, no terminal: fails ($got)" [ "$got" -ne 0 ]
check "sudo asks, no terminal: names the administrator's command" grep -q 'administrator: apt-get update' "$work/err"
check "sudo asks, no terminal: no apt-get" bash -c '! grep -q apt-get "$1"' _ "$FAKE_LOG"
fresh sudo-terminal
run_with SHELL=/bin/bash script -qec "bash '$root/scripts/setup'" /dev/null >/dev/null 2>&1
check "sudo asks, a terminal: installs through sudo" grep -q '^sudo .*apt-get install' "$FAKE_LOG"
sudo_asks=0

# Installed is installed, held or not; a package half there is missing; when
# all is there apt is not asked at all.
while IFS='|' read -r status asked; do
  fresh "present-${status// /-}"; uid=1000 with_sudo=1 installed="$status"
  run_with bash "$root/scripts/setup" --tests >/dev/null 2>&1; got=$?
  if [ "$asked" = no ]; then
    check "'$status': exit 0 without apt ($got)" [ "$got" -eq 0 ] && check "'$status': no apt" [ ! -s "$FAKE_LOG" ]
  else
    check "'$status': installed again" grep -q '^sudo .*apt-get install' "$FAKE_LOG"
  fi
done <<'CASES'
install ok installed|no
hold ok installed|no
hold ok half-installed|yes
install ok unpacked|yes
deinstall ok config-files|yes
CASES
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
check "run: leaves a menu entry" grep -qx "Exec=env \"ZIBOR_FOLDER=$folder\" bash \"$root/scripts/run\"" "$entry"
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
  grep -qx "Exec=env \"ZIBOR_FOLDER=$own\" bash \"$root/scripts/run\"" "$home/.local/share/applications/zibor.desktop"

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
  grep -qxF 'Exec=env "ZIBOR_FOLDER='"$home"'/a \\$b \\"c\\" 100%%" bash "'"$root"'/scripts/run"' \
  "$home/.local/share/applications/zibor.desktop"

finish
