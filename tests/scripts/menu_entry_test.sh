#!/usr/bin/env bash
# The menu entry against the recorder of lib.sh: it never keeps the program
# from starting, it replaces only an entry that the run command wrote, and a
# launcher that reads it as the freedesktop.org desktop entry format says
# starts scripts/run in its checkout and folder, whatever their names hold.
# And the checkout's path: where the run command accepts it, the real tools
# build a small project once and then nothing; elsewhere it is refused.
# Usage: menu_entry_test.sh SOURCE-ROOT
source "$(dirname "$0")/lib.sh" "$@"

apps() { printf '%s' "$home/.local/share/applications"; }
lines() { grep -c '' "$1"; }
started() { grep -q '^zibor started in ' "$FAKE_LOG"; }
one_line() { [ "$(lines "$work/err")" -eq 1 ] && grep -qF -- "$1" "$work/err"; } # saying TEXT

# A launcher: reads the entry the way the freedesktop.org desktop entry format
# tells launchers to (unescape the string value, split Exec by its quoting
# rules, expand the field codes) and prints the command, each argument ended
# by a NUL. It follows the format, not our writer: an entry that is not UTF-8,
# an unknown escape, a reserved character outside quotes or an unknown field
# code fails with the reason.
cat >"$work/launch.py" <<'PY'
import sys

path = sys.argv[1]
try:
    text = open(path, encoding="utf-8").read()
except UnicodeDecodeError as e:
    sys.exit(f"not UTF-8: {e}")

keys, group = {}, None
for line in text.split("\n"):
    if not line or line.startswith("#"):
        continue
    if line.startswith("["):
        group = line
    elif group == "[Desktop Entry]":
        key, sep, value = line.partition("=")
        if not sep:
            sys.exit(f"not a key=value line: {line!r}")
        keys.setdefault(key.rstrip(" "), value.lstrip(" "))


def unescape(value):
    """A string value: \\s \\n \\t \\r and \\\\ are the only escapes."""
    out, chars = [], iter(value)
    for c in chars:
        if c == "\\":
            c = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(next(chars, ""))
            if c is None:
                sys.exit(f"invalid escape in {value!r}")
        out.append(c)
    return "".join(out)


def split(command):
    """Arguments apart by spaces; a quoted one escapes " ` $ and \\ inside."""
    args, arg, i = [], None, 0
    while i < len(command):
        c = command[i]
        if c == " ":
            if arg is not None:
                args.append(arg)
            arg = None
        elif c == '"' and arg is None:
            arg, i = "", i + 1
            while i < len(command) and command[i] != '"':
                if command[i] == "\\":
                    i += 1
                    if i == len(command) or command[i] not in '"`$\\':
                        sys.exit(f"invalid escape inside quotes in {command!r}")
                arg += command[i]
                i += 1
            if i == len(command):
                sys.exit(f"unclosed quote in {command!r}")
            if command[i + 1:i + 2] not in ("", " "):
                sys.exit(f"a quoted argument is not whole in {command!r}")
        elif c in "\t\n\"'\\><~|&;$*?#()`":
            sys.exit(f"reserved character {c!r} outside quotes in {command!r}")
        else:
            arg = (arg or "") + c
        i += 1
    if arg is not None:
        args.append(arg)
    return args


def fields(arg):
    """%% is a %; no file is opened, so %f %F %u %U give nothing."""
    if arg == "%i":
        return ["--icon", unescape(keys["Icon"])] if "Icon" in keys else []
    out, i = "", 0
    while i < len(arg):
        if arg[i] != "%":
            out += arg[i]
            i += 1
            continue
        code, i = arg[i + 1:i + 2], i + 2
        if code == "%":
            out += "%"
        elif code == "c":
            out += unescape(keys["Name"])
        elif code == "k":
            out += path
        elif code == "" or code not in "fFuUdDnNvm":
            sys.exit(f"invalid field code %{code} in {arg!r}")
    return [out] if out or "%" not in arg else []


if "Exec" not in keys:
    sys.exit("no Exec key")
argv = [a for arg in split(unescape(keys["Exec"])) for a in fields(arg)]
sys.stdout.write("".join(a + "\0" for a in argv))
PY

# scripts/run as a stand-in that records how it was started.
stand_in_run()
{
  printf '%s\n' '#!/bin/sh' \
    '{ printf "[%s]" "$0" "$@"; printf " folder [%s]\n" "${ZIBOR_FOLDER-unset}"; } >>"$FAKE_LOG"' >"$root/scripts/run"
}
record() { printf '[%s]' "$1"; printf ' folder [%s]\n' "$2"; }

# Starts the entry as a launcher would; the stand-in must have been started
# as CHECKOUT's scripts/run with FOLDER, and nothing else.
launches() # checkout folder
{
  local argv
  mapfile -d '' -t argv < <(python3 "$work/launch.py" "$(apps)/zibor.desktop" 2>"$work/launch-err")
  [ "${#argv[@]}" -gt 0 ] || { echo "launcher: $(cat "$work/launch-err")" >&2; return 1; }
  : >"$FAKE_LOG"
  run_with "${argv[@]}" >/dev/null 2>&1
  [ "$(cat "$FAKE_LOG")" = "$(record "$1/scripts/run" "$2")" ] ||
    { echo "launched: $(cat "$FAKE_LOG")" >&2; return 1; }
}

# --- an entry that cannot be written: one line, nothing left, the program starts
# Root writes through permission bits, so the run command runs as nobody, in a
# case folder that nobody owns.
nobody=("$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups --)
[ "$(id -u)" -eq 0 ] || nobody=()
# what is read-only: the applications folder, or the folder it would be made in
for ro in applications parent; do
  fresh "ro-$ro"
  mkdir -p "$(apps)"
  [ "$ro" = parent ] && rmdir "$(apps)"
  chmod 755 "$work"; chown -R 65534:65534 "$work/casero-$ro" 2>/dev/null
  if [ "$ro" = applications ]; then chmod 555 "$(apps)"; else chmod 555 "$home/.local/share"; fi
  if ! "${nobody[@]}" true 2>/dev/null || "${nobody[@]}" mkdir -p "$(apps)/x" 2>/dev/null; then
    echo "SKIPPED: a read-only $ro folder: cannot run as a user that permissions hold back (setpriv)"
    continue
  fi
  run_with "${nobody[@]}" bash "$root/scripts/run" >/dev/null 2>"$work/err"; got=$?
  check "read-only $ro: the run command exits 0 ($(cat "$work/err"))" [ "$got" -eq 0 ]
  check "read-only $ro: the program starts" started
  check "read-only $ro: one line" [ "$(lines "$work/err")" -eq 1 ]
  check "read-only $ro: the line names the entry and the reason" \
    grep -qF "scripts/run: no menu entry: cannot write $(apps)/zibor.desktop (Permission denied)" "$work/err"
  check "read-only $ro: nothing left behind" [ -z "$(ls -A "$(apps)" 2>/dev/null)" ]
  chmod 755 "$home/.local/share" "$(apps)" 2>/dev/null
done

# A full file system: the temporary file is made, and writing it fails.
fresh full
mkdir -p "$home/.local/share"
if ! command -v mount >/dev/null || ! unshare -m true 2>/dev/null; then
  echo "SKIPPED: a full applications folder: cannot mount a file system of its own (unshare -m)"
else
  # shellcheck disable=SC2016
  run_with "$(command -v unshare)" -m -- bash -c '
    "$1" -t tmpfs -o size=16k tmpfs "$2" && mkdir "$2/applications" || exit 99
    cat /dev/zero >"$2/fill" 2>/dev/null
    bash "$3"; got=$?
    find "$2/applications" -mindepth 1 >"$4"
    exit "$got"' _ "$(command -v mount)" "$home/.local/share" "$root/scripts/run" "$work/listed" \
    >/dev/null 2>"$work/err"; got=$?
  check "full: the run command exits 0 ($(cat "$work/err"))" [ "$got" -eq 0 ]
  check "full: the program starts" started
  check "full: one line that names the reason" \
    one_line "(No space left on device)"
  check "full: nothing left behind" [ ! -s "$work/listed" ]
fi

# --- whose entry it is: only the run command's own is replaced ---------------
# The entry as the previous version of scripts/menu-entry wrote it: no mark,
# scripts/run as env's command. Paths go in as that version escaped them.
first_version_entry() # exec-checkout exec-folder icon-checkout
{
  printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=ZIBOR" "Comment=Zibolka Test Revised" \
    "Exec=env \"ZIBOR_FOLDER=$2\" \"$1/scripts/run\"" "Icon=$3/resources/desktop/zibor.png" \
    "Terminal=false" "Categories=Education;"
}
# Puts the row's entry in place (before the checkout's first run).
place() # what
{
  local other="${home%/home}/other" entry
  entry="$(apps)/zibor.desktop"
  mkdir -p "$(apps)"
  case "$1" in
    hand-written)
      printf '[Desktop Entry]\nType=Application\nName=ZIBOR\nExec=/opt/zibor/zibor --large\n' >"$entry" ;;
    another-checkout)
      cp -r "$root" "$other" && run_with bash "$other/scripts/menu-entry" "$home/Elders" ;;
    another-checkout-first-version)
      first_version_entry "$other" "$home/Elders" "$other" >"$entry" ;;
    first-version-edited)
      { first_version_entry "$root" "$home/Elders" "$root"; echo "NoDisplay=true"; } >"$entry" ;;
    first-version)
      first_version_entry "$root" "$home/Elders" "$root" >"$entry" ;;
    first-version-odd-checkout)
      # checkout "it's $x 100% a\b": Exec escaped \ and $ twice, % doubled; Icon escaped \ once
      first_version_entry "${home%/home}/it's \\\\\$x 100%% a\\\\\\\\b" "$home/Elders" \
        "${home%/home}/it's \$x 100% a\\\\b" >"$entry" ;;
    ours-other-folder)
      run_with bash "$root/scripts/menu-entry" "$home/Elders" ;;
  esac
}
n=0
# what is there | its checkout's name | replaced
while IFS='|' read -r what name replaced; do
  n=$((n + 1)); fresh "own$n" "$name"; stand_in_run; mkdir -p "$root/build"
  place "$what"
  entry="$(apps)/zibor.desktop"
  cp "$entry" "$work/before"
  folder="$home/Documents/ZIBOR"
  run_with bash "$root/scripts/menu-entry" "$folder" >/dev/null 2>"$work/err"; got=$?
  check "$what: exits 0" [ "$got" -eq 0 ]
  if [ "$replaced" = yes ]; then
    check "$what: replaced without a word ($(cat "$work/err"))" [ ! -s "$work/err" ]
    check "$what: starts this checkout in the folder" launches "$root" "$folder"
  else
    check "$what: kept as it was" cmp -s "$entry" "$work/before"
    check "$what: one line that says so ($(cat "$work/err"))" \
      one_line "left the menu entry $entry as it is"
    run_with bash "$root/scripts/menu-entry" "$folder" >/dev/null 2>"$work/err"
    check "$what: said once, not on the next start ($(cat "$work/err"))" [ ! -s "$work/err" ]
    check "$what: still kept" cmp -s "$entry" "$work/before"
  fi
done <<'CASES'
hand-written|checkout|no
another-checkout|checkout|no
another-checkout-first-version|checkout|no
first-version-edited|checkout|no
first-version|checkout|yes
first-version-odd-checkout|it's $x 100% a\b|yes
ours-other-folder|checkout|yes
CASES

# Through the run command: the program starts every time, the user's own entry
# is mentioned once; once it is gone ours is written, and a new one of the
# user's is mentioned again.
fresh once
mkdir -p "$(apps)"
printf '[Desktop Entry]\nType=Application\nName=Mijn ZIBOR\nExec=zibor\n' >"$(apps)/zibor.desktop"
said=()
for start in 1 2 removed 4 again; do
  case "$start" in
    removed) rm "$(apps)/zibor.desktop" ;;
    again) cp "$(apps)/zibor.desktop" "$work/ours"; printf '[Desktop Entry]\nName=Weer\n' >"$(apps)/zibor.desktop" ;;
  esac
  : >"$FAKE_LOG"
  run_with bash "$root/scripts/run" >/dev/null 2>"$work/err"
  check "once, start $start: the program starts ($(cat "$work/err"))" started
  said+=("$(lines "$work/err")")
done
check "once: said at the first start, when it was gone nothing, and at the start after a new one (${said[*]})" \
  [ "${said[*]}" = "1 0 0 0 1" ]
check "once: our entry was written when the user's was gone" grep -q '^X-ZIBOR-Checkout=' "$work/ours"

# Without a build folder to remember it in, it is said at every start, in one
# line even so.
fresh nobuild
mkdir -p "$(apps)"
printf '[Desktop Entry]\nName=Eigen\n' >"$(apps)/zibor.desktop"
for start in 1 2; do
  run_with bash "$root/scripts/menu-entry" "$home/ZIBOR" >/dev/null 2>"$work/err"
  check "no build folder, start $start: one line ($(cat "$work/err"))" [ "$(lines "$work/err")" -eq 1 ]
done

# --- the entry starts scripts/run for any checkout and folder name -----------
# checkout (below the case folder) | working folder (below home); \t and \n are
# a tab and a line break
n=0
while IFS='|' read -r name where; do
  n=$((n + 1)); name="$(printf '%b' "$name")"; where="$(printf '%b' "$where")"
  fresh "exec$n" "$name"; stand_in_run
  folder="$home/$where"
  run_with bash "$root/scripts/menu-entry" "$folder" >/dev/null 2>"$work/err"; got=$?
  what="checkout $(printf '%q' "$name"), folder $(printf '%q' "$where")"
  check "$what: written without a word ($got: $(cat "$work/err"))" [ "$got" -eq 0 ] && [ ! -s "$work/err" ]
  check "$what: starts scripts/run there" launches "$root" "$folder"
done <<'CASES'
it's a=b/zibor|Documents/ZIBOR
a=b/zibor|x=y/ZIBOR
$HOME `id` "q"/zibor|"quoted" $PATH `id`/ZIBOR
back\\slash\\\\two\\n/zibor|100% %f %%u %i/ZIBOR
école maternelle/Zibor ça|Mijn testen/café crème
 lead/trail |  two  spaces  
tab\there/new\nline|line\nbreak\t/ZIBOR
CASES

# A folder name no entry can hold (launchers read entries as UTF-8): one line,
# no entry.
fresh latin1
run_with bash "$root/scripts/menu-entry" "$home/caf"$'\351' >/dev/null 2>"$work/err"; got=$?
check "a folder name that is not UTF-8: exit 0, one line ($(cat "$work/err"))" \
  eval '[ "$got" -eq 0 ] && one_line "holds UTF-8 text only"'
check "a folder name that is not UTF-8: no entry" [ ! -e "$(apps)/zibor.desktop" ]

# --- the checkout's path and the build -------------------------------------
# A small project in place of the program, built by the real CMake, Ninja,
# compiler and moc the way the program is: sources found by a glob, a header
# that moc reads and the source includes, a program named zibor. What makes a
# path break the build lies in those tools, not in the size of the project.
small_project()
{
  mkdir -p "$root/lib"
  cat >"$root/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(zibor CXX)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Core)
file(GLOB sources CONFIGURE_DEPENDS lib/*.h)
add_executable(zibor main.cpp ${sources})
target_include_directories(zibor PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zibor PRIVATE Qt6::Core)
EOF
  printf '#include <QObject>\nclass Thing : public QObject\n{\n  Q_OBJECT\n};\n' >"$root/lib/thing.h"
  cat >"$root/main.cpp" <<'EOF'
#include "lib/thing.h"
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
int main()
{
  Thing thing;
  char folder[4096];
  if (FILE* log = std::fopen(std::getenv("FAKE_LOG"), "a")) {
    std::fprintf(log, "zibor started in %s\n", getcwd(folder, sizeof folder));
    std::fclose(log);
  }
}
EOF
}
builds() { grep -E 'Building|Automatic MOC|Linking' "$1"; }

# A path the run command accepts: built at the first start, nothing built at
# the second, and a touched header built again (its dependency was read).
n=0
while read -r name; do
  n=$((n + 1)); name="$(printf '%b' "$name")"
  fresh "build$n" "$name"; small_project
  for start in first second touched; do
    [ "$start" = touched ] && touch "$root/lib/thing.h"
    real_tools=1 installed=all run_with bash "$root/scripts/run" >"$work/$start" 2>&1
    echo "exit $?" >>"$work/$start"
  done
  what="checkout $(printf '%q' "$name")"
  check "$what: the program is built and starts ($(tail -3 "$work/first"))" \
    eval 'grep -qx "exit 0" "$work/first" && started'
  check "$what: the second start builds nothing ($(builds "$work/second"))" \
    eval '! builds "$work/second" && grep -qx "exit 0" "$work/second"'
  check "$what: a touched header is built again" \
    eval 'grep -q "Automatic MOC" "$work/touched" && grep -q "Building CXX" "$work/touched"'
done <<'CASES'
Mijn werk/zibor
a=b/zibor
100%/zibor
école ça€/zibor
x:~!(){}@,+-/zibor
CASES

# Why ' and $ are refused, shown on the real tools: at such a path the small
# project builds again at every second build. Should this fail, the tools
# have learned the character, and scripts/run may accept it.
n=0
while IFS='|' read -r name why; do
  n=$((n + 1)); fresh "tools$n" "$name"; small_project
  real_tools=1 run_with cmake -S "$root" -B "$root/build" -G Ninja >/dev/null 2>&1
  for start in first second; do
    real_tools=1 run_with cmake --build "$root/build" >"$work/$start" 2>&1
  done
  check "the tools at $name: the second build builds again ($why)" grep -q "$why" "$work/second"
done <<'CASES'
it's/zibor|Building CXX
a$b/zibor|Automatic MOC
CASES

# A path the run command refuses: one line that names the character and says
# what to do, before anything is set up or built. (\x7c is a |.)
n=0
while IFS='|' read -r name named; do
  n=$((n + 1)); name="$(printf '%b' "$name")" named="$(printf '%b' "$named")"
  fresh "refused$n" "$name"
  run_with bash "$root/scripts/run" >/dev/null 2>"$work/err"; got=$?
  what="checkout $(printf '%q' "$name")"
  check "$what: refused ($got)" [ "$got" -ne 0 ]
  check "$what: one line that names $named and what to do ($(cat "$work/err"))" \
    eval 'one_line "holds $named, " && grep -qF "move the checkout to a folder whose path holds only" "$work/err"'
  check "$what: nothing set up or built" eval '[ ! -s "$FAKE_LOG" ] && [ ! -e "$root/build" ]'
done <<'CASES'
it's a=b/zibor|the character '
a$b/zibor|the character $
say "hi"/zibor|the character "
`x`/zibor|the character `
back\\slash/zibor|the character \\
#1/zibor|the character #
a;b/zibor|the character ;
a&b/zibor|the character &
a*b/zibor|the character *
what?/zibor|the character ?
[a]/zibor|the character [
a\x7cb/zibor|the character \x7c
<a>/zibor|the character <
a^b/zibor|the character ^
tab\there/zibor|a tab
new\nline/zibor|a line break
car\rriage/zibor|a control character
caf\351/zibor|letters that are not UTF-8
CASES

finish
