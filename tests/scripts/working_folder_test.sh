#!/usr/bin/env bash
# scripts/working-folder on its own: which folder, what is made there and with
# which modes, and each refusal; on real FAT and exFAT file systems (through
# FUSE) where the machine can mount them, and as an unprivileged user where
# the test runs as root. Reading the written file back through the program's
# own reader is tests/administration/settings_file_test.cpp.
# Usage: working_folder_test.sh SOURCE-ROOT
source "$(dirname "$0")/lib.sh" "$@"
umask 022
# Unprivileged runs must reach the copies of the scripts and the tools.
chmod 711 "$work"

wf() # [VAR=value...]: runs the command; sets $got, $work/out, $work/err
{
  run_with "$@" bash "$root/scripts/working-folder" >"$work/out" 2>"$work/err"
  got=$?
}
err() { tr '\n' '|' <"$work/err"; }
started() # what, the folder it must print
{
  check "$1: exit 0 ($(err))" [ "$got" -eq 0 ]
  check "$1: prints the folder" [ "$(cat "$work/out")" = "$2" ]
}
refused() # what, a text the message must hold
{
  check "$1: refused" [ "$got" -ne 0 ]
  check "$1: one line on stderr, 'scripts/run: ' first ($(err))" \
    bash -c '[ "$(grep -c "" "$1")" -eq 1 ] && grep -q "^scripts/run: " "$1"' _ "$work/err"
  check "$1: says '$2' ($(err))" grep -qF -- "$2" "$work/err"
  check "$1: prints no folder" [ ! -s "$work/out" ]
}
settings() # folder: the file the program must find there
{
  printf '[Settings]\r\ndatapath=%s\r\ntrpath=%s/Rapporten\r\n' "$1" "$1" | iconv -f UTF-8 -t CP1252
}
holds_settings() { cmp -s "$1/ZIBOR.ini" <(settings "$1"); }
made() # folder: everything the program needs, and no temporary file left
{
  local sub
  for sub in Data "Incomplete afnames" Rapporten/PDF; do [ -d "$1/$sub" ] || return 1; done
  holds_settings "$1" && [ -z "$(find "$1" -name '.ZIBOR.ini.*')" ]
}
listing() { (cd "$1" && find . -printf '%p %y %s %T@ %m %l\n' | sort); }
as_root() { [ "$(command id -u)" -eq 0 ]; }
skip() { echo "SKIPPED: $*"; }

# --- first start, second start, a settings file of one's own ------------------
fresh first
folder="$home/Documents/ZIBOR"
wf
started "first start" "$folder"
check "first start: the folders and the settings file" made "$folder"
before="$(listing "$folder")"
wf
started "second start" "$folder"
check "second start: nothing changed" [ "$before" = "$(listing "$folder")" ]
printf '[Settings]\r\ndatapath=/srv/zibor\r\n' >"$folder/ZIBOR.ini"
rm -r "$folder/Data"
before="$(listing "$folder")"
wf
started "own settings" "$folder"
check "own settings: file untouched, no folder made" [ "$before" = "$(listing "$folder")" ]

fresh outside
wf ZIBOR_FOLDER="$home/Łódź"
refused "a name outside Windows-1252" "letters outside Windows-1252"
check "a name outside Windows-1252: nothing made" [ ! -e "$home/Łódź" ]

# --- modes: the settings file follows the umask as the folders do -------------
n=0
while IFS='|' read -r mask file dir; do
  n=$((n + 1)); fresh "umask$n"
  folder="$home/ZIBOR"
  (umask "$mask"; wf ZIBOR_FOLDER="$folder"; exit "$got"); got=$?
  started "umask $mask" "$folder"
  check "umask $mask: ZIBOR.ini mode $file (got $(stat -c %a "$folder/ZIBOR.ini"))" \
    [ "$(stat -c %a "$folder/ZIBOR.ini")" = "$file" ]
  check "umask $mask: Data mode $dir" [ "$(stat -c %a "$folder/Data")" = "$dir" ]
done <<'CASES'
022|644|755
002|664|775
077|600|700
CASES

# --- placing the file: a link where there are hard links, else an exclusive
# create; a file that appeared meanwhile is never replaced ---------------------
# ln stand-ins: a file system without hard links, and another start that
# writes the file just before this one links its own.
while IFS='|' read -r what stand_in want; do
  fresh "ln-$what"
  printf '#!/bin/sh\n%s\n' "$stand_in" >"$work/fakes/ln"; chmod +x "$work/fakes/ln"
  folder="$home/ZIBOR"
  (umask 002; wf ZIBOR_FOLDER="$folder"; exit "$got"); got=$?
  rm "$work/fakes/ln"
  started "$what" "$folder"
  if [ "$want" = ours ]; then
    check "$what: the settings file written" made "$folder"
    check "$what: mode 664 under umask 002" [ "$(stat -c %a "$folder/ZIBOR.ini")" = 664 ]
  else
    check "$what: the other start's file kept" grep -qx theirs "$folder/ZIBOR.ini"
  fi
done <<'CASES'
no hard links|echo "ln: failed to create hard link: Operation not permitted" >&2; exit 1|ours
another start wrote it first|echo theirs >"$3"; exit 1|theirs
CASES

# --- a link named ZIBOR.ini whose target is missing ---------------------------
n=0
while IFS='|' read -r what target_dir; do
  n=$((n + 1)); fresh "link$n"
  folder="$home/ZIBOR" target="$work/case$n-link/$target_dir/ZIBOR.ini"
  mkdir -p "$folder" "$work/case$n-link/media"
  ln -s "$target" "$folder/ZIBOR.ini"
  before="$(listing "$work/case$n-link")$(listing "$folder")"
  wf ZIBOR_FOLDER="$folder"
  refused "$what" "the settings file $folder/ZIBOR.ini is a link to $target, which is not there (is the drive connected?)"
  check "$what: nothing made, nothing written through the link" \
    [ "$before" = "$(listing "$work/case$n-link")$(listing "$folder")" ]
done <<'CASES'
link onto a stick that is not connected|media/STICK
link to a missing file in a folder that is there|media
CASES

# --- outside the home only the last folder is made ----------------------------
n=0
# folder (under @ = the case's folder, ~ = home) | folder that is there | exit | message
while IFS='|' read -r name there code says; do
  n=$((n + 1)); fresh "place$n"
  base="$work/case$n-place"
  name="${name/#@/$base}"; name="${name/#\~/$home}"
  mkdir -p "$base/$there"
  before="$(listing "$base")"
  wf ZIBOR_FOLDER="$name"
  if [ "$code" = 0 ]; then
    started "$name" "$name"
    check "$name: made" made "$name"
  else
    refused "$name" "${says/@/$base}"
    check "$name: nothing made" [ "$before" = "$(listing "$base")" ]
  fi
done <<'CASES'
@/media/user/STICK/ZIBOR|media/user|1|the folder @/media/user/STICK is not there: is the drive connected?
@/srv/zibor|srv|0|
~/Mijn testen/2024/ZIBOR|.|0|
CASES

# --- the documents folder: xdg-user-dir's answer, the same rules without it ---
# Each line is written into user-dirs.dirs (\r for a CR, @ for the home's
# name in the expected folder); the home holds only plain letters, so the leg
# with xdg-user-dir asks it.
dirs_cases="$(cat <<'CASES'
XDG_DOCUMENTS_DIR="$HOME/Documenten"|@/Documenten
  XDG_DOCUMENTS_DIR="$HOME/Documenten"|@/Documenten
XDG_DOCUMENTS_DIR="$HOME/Documenten"   # the desktop's own|@/Documenten
XDG_DOCUMENTS_DIR="$HOME/Documenten"\r|@/Documenten
XDG_DOCUMENTS_DIR="$HOME/Documenten" # a comment\r|@/Documenten
XDG_DOCUMENTS_DIR="${HOME}/Mijn documenten"|@/Mijn documenten
XDG_DOCUMENTS_DIR="$HOME/kosten \$ en \"baten\" \`x\`"|@/kosten $ en "baten" `x`
XDG_DOCUMENTS_DIR="$HOME/100% ${HOME}"|@/100% @
XDG_DOCUMENTS_DIR="$HOME/a"\nXDG_DOCUMENTS_DIR="$HOME/b"|@/b
XDG_DOCUMENTS_DIR="$HOME/a"\n# XDG_DOCUMENTS_DIR="$HOME/b"|@/a
XDG_DESKTOP_DIR="$HOME/Bureaublad"|@/Documents
XDG_DOCUMENTS_DIR="$HOME"|@/Documents
XDG_DOCUMENTS_DIR="$HOME/"|@/Documents
XDG_DOCUMENTS_DIR="Documenten"|@/Documents
CASES
)"
cat >"$work/xdg-user-dir" <<EOF
#!/bin/sh
echo "xdg-user-dir \$*" >>"\$FAKE_LOG"
exec $(command -v xdg-user-dir || echo false) "\$@"
EOF
chmod +x "$work/xdg-user-dir"
documents_table() # leg: rules | xdg-user-dir
{
  local line want n=0 expected
  while IFS='|' read -r line want; do
    n=$((n + 1)); fresh "dirs-$1-$n"
    mkdir -p "$home/.config"
    printf '%b\n' "$line" >"$home/.config/user-dirs.dirs"
    expected="${want//@/$home}/ZIBOR"
    wf
    started "$1: $line" "$expected"
    check "$1: $line: made there" made "$expected"
    if [ "$1" = xdg-user-dir ]; then
      check "$1: $line: asked xdg-user-dir" grep -qx 'xdg-user-dir DOCUMENTS' "$FAKE_LOG"
    fi
  done <<<"$dirs_cases"
}
documents_table rules
# A home with blanks, quotes, accents and %: xdg-user-dir would take its name
# as shell text, so it is read by the rules in both legs.
odd_home()
{
  fresh "odd-home-$1"
  home="$work/case-odd-home-$1/o'brien \"juf\" café 100%"
  mkdir -p "$home/.config"
  printf 'XDG_DOCUMENTS_DIR="$HOME/Documenten"\r\n' >"$home/.config/user-dirs.dirs"
  wf
  started "$1, home with odd characters" "$home/Documenten/ZIBOR"
  check "$1, home with odd characters: made there" made "$home/Documenten/ZIBOR"
  rm -r "$home/Documenten"
  printf 'XDG_MUSIC_DIR="$HOME/Muziek"\n' >"$home/.config/user-dirs.dirs"
  wf
  started "$1, home with odd characters, no documents folder set" "$home/Documents/ZIBOR"
}
odd_home rules
if [ -x "$(command -v xdg-user-dir)" ]; then
  cp "$work/xdg-user-dir" "$work/tools/xdg-user-dir"
  documents_table xdg-user-dir
  odd_home xdg-user-dir
  rm "$work/tools/xdg-user-dir"
else
  skip "the documents folder through xdg-user-dir: it is not installed (package xdg-user-dirs)"
fi

# --- as another user: permission bits count ------------------------------------
if as_root; then
  # A folder shared by test leaders in one group (umask 002, a group folder).
  fresh shared
  srv="$work/case-shared/srv"
  mkdir -p "$srv"; chgrp 65534 "$srv"; chmod 2775 "$srv"
  folder="$srv/zibor"
  (umask 002; wf ZIBOR_FOLDER="$folder"; exit "$got"); got=$?
  started "shared: the first test leader" "$folder"
  (umask 002; as_user=65534:65534 wf ZIBOR_FOLDER="$folder"; exit "$got"); got=$?
  started "shared: the second test leader" "$folder"
  check "shared: the second test leader reads the settings" \
    cmp -s <(setpriv --reuid=65534 --regid=65534 --clear-groups cat "$folder/ZIBOR.ini") <(settings "$folder")
  # As an older start left it: the folders shared, the settings file 0600.
  chmod 600 "$folder/ZIBOR.ini"
  before="$(listing "$folder")"
  as_user=65534:65534 wf ZIBOR_FOLDER="$folder"
  refused "shared, settings file 0600" "cannot read the settings file $folder/ZIBOR.ini: you have no permission to read it"
  check "shared, settings file 0600: nothing changed" [ "$before" = "$(listing "$folder")" ]

  # Folders the user may not write in.
  fresh readonly
  ro="$work/case-readonly/ro"
  mkdir -p "$ro/ZIBOR/Data" "$ro/ZIBOR/Incomplete afnames" "$ro/ZIBOR/Rapporten/PDF"
  before="$(listing "$ro")"
  as_user=65534:65534 wf ZIBOR_FOLDER="$ro/new"
  refused "read-only parent" "cannot make the folder $ro/new: Permission denied"
  as_user=65534:65534 wf ZIBOR_FOLDER="$ro/ZIBOR"
  refused "read-only folder" "cannot write the settings file $ro/ZIBOR/ZIBOR.ini: Permission denied"
  check "read-only: nothing made" [ "$before" = "$(listing "$ro")" ]
else
  skip "a shared and a read-only folder as another user: the test is not run as root"
fi

# --- a stick with FAT or exFAT: no hard links, no modes -------------------------
# mount_image KIND IMAGE DIR [ro]: 0 when mounted; undone at exit.
mount_image()
{
  local kind="$1" image="$2" dir="$3" ro="${4:-}" dev
  mkdir -p "$dir"
  on_exit "umount '$dir' 2>/dev/null"
  case "$kind" in
    fat)
      [ -f "$image" ] || { truncate -s 8M "$image" && mkfs.fat "$image"; } >/dev/null 2>&1 || return 1
      fusefat -o "${ro:-rw+}" "$image" "$dir" >/dev/null 2>&1 || return 1 ;;
    exfat)
      [ -f "$image" ] || { truncate -s 8M "$image" && mkfs.exfat "$image"; } >/dev/null 2>&1 || return 1
      dev="$(losetup -f --show "$image" 2>/dev/null)" || return 1
      on_exit "losetup -d $dev"
      mount.exfat-fuse ${ro:+-o ro} "$dev" "$dir" >/dev/null 2>&1 || return 1 ;;
  esac
  mountpoint -q "$dir"
}
for kind in fat exfat; do
  if ! as_root; then skip "$kind: mounting an image needs root"; continue; fi
  fresh "$kind"
  stick="$work/case$kind/stick"
  if ! mount_image "$kind" "$work/case$kind/$kind.img" "$stick"; then
    skip "$kind: cannot mount an image here (fusefat / exfat-fuse with a loop device, /dev/fuse)"
    continue
  fi
  folder="$stick/ZIBOR"
  wf ZIBOR_FOLDER="$folder"
  started "$kind" "$folder"
  check "$kind: the settings file written" made "$folder"
  before="$(listing "$folder")"
  wf ZIBOR_FOLDER="$folder"
  started "$kind, second start" "$folder"
  check "$kind, second start: nothing changed" [ "$before" = "$(listing "$folder")" ]
  umount "$stick"
  if mount_image "$kind" "$work/case$kind/$kind.img" "$stick" ro; then
    before="$(listing "$stick")"
    wf ZIBOR_FOLDER="$stick/other"
    refused "$kind, read-only" "cannot make the folder $stick/other: Read-only file system"
    check "$kind, read-only: nothing made" [ "$before" = "$(listing "$stick")" ]
    umount "$stick"
  else
    skip "$kind: cannot mount the image read-only"
  fi
done

finish
