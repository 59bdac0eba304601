#!/usr/bin/env bash
# How the run command starts, or says why it cannot: a display that is not
# there, a start without a terminal (from the menu) that fails, and two starts
# at the same time.
# Usage: run_start_test.sh SOURCE-ROOT
source "$(dirname "$0")/lib.sh" "$@"
extra_tools sleep kill script rmdir

# Window stand-ins: each records that it was asked and what it was to show.
mkdir -p "$work/windows"
for tool in zenity kdialog xmessage; do
  cat >"$work/windows/$tool" <<EOF
#!/bin/sh
echo "$tool" >>"\$FAKE_LOG.windows"
echo "\$*" >>"\$FAKE_LOG.window"
[ "$tool" = xmessage ] && cat >>"\$FAKE_LOG.window"
exit 0
EOF
  chmod +x "$work/windows/$tool"
done
# --- a display that is not there: refused before any set-up or build ---------
# Display numbers of the test's own, with no server: each one's lock file
# names this shell, as a running server's names that server, so that no X
# server started meanwhile (the other tests start theirs) takes the number.
# Sets `reserved`.
reserve_display()
{
  local n=400
  mkdir -p /tmp/.X11-unix
  until [ ! -e "/tmp/.X11-unix/X$n" ] && ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix &&
        (set -o noclobber; printf '%10d\n' $$ >"/tmp/.X$n-lock") 2>/dev/null; do
    n=$((n + 1))
  done
  on_exit rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  reserved=$n
}
reserve_display; nothing=$reserved
# A stale socket, as a server killed without a chance to clean up leaves it:
# the socket file is there, nothing listens.
reserve_display; stale=$reserved
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Type => IO::Socket::UNIX::SOCK_STREAM(), Local => $ARGV[0], Listen => 1) or die' \
  "/tmp/.X11-unix/X$stale"
check "a socket file that nothing listens on" [ -S "/tmp/.X11-unix/X$stale" ]
# A Wayland socket where something listens, as a compositor would.
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
perl -MIO::Socket::UNIX -e 'my $s = IO::Socket::UNIX->new(Type => IO::Socket::UNIX::SOCK_STREAM(), Local => $ARGV[0], Listen => 16) or die; while (my $c = $s->accept) { close $c }' \
  "$work/runtime/wayland-7" &
listener=$!
until_true() # condition; gives up after a minute
{
  local i
  for ((i = 0; i < 1200; i++)); do "$@" && return 0; sleep 0.05; done
  return 1
}
check "the stand-in compositor listens" until_true test -S "$work/runtime/wayland-7"

n=0
# environment | exit | what the message names (empty: the program starts)
while IFS='|' read -r environment code names; do
  n=$((n + 1)); fresh "display$n"
  environment="${environment//@NOTHING@/$nothing}"; environment="${environment//@STALE@/$stale}"
  environment="${environment//@RUNTIME@/$work/runtime}"
  # shellcheck disable=SC2086
  fakes_first="$work/windows"
  run_with $environment bash "$root/scripts/run" >/dev/null 2>"$work/err"; got=$?
  fakes_first=""
  names="${names//@NOTHING@/$nothing}"; names="${names//@STALE@/$stale}"
  what="display '$environment'"
  check "$what: exit $code, got $got ($(head -c 300 "$work/err"))" [ "$got" -eq "$code" ]
  if [ -n "$names" ]; then
    check "$what: the message names $names" grep -qF -- "$names" "$work/err"
    check "$what: nothing set up, built or started" [ ! -s "$FAKE_LOG" ]
    check "$what: no folder made" [ ! -e "$home/Documents" ]
    check "$what: no window tried where none can show" [ ! -e "$FAKE_LOG.windows" ]
  else
    check "$what: the program starts" grep -q "zibor started" "$FAKE_LOG"
  fi
done <<CASES
DISPLAY=:@NOTHING@|1|:@NOTHING@
DISPLAY=:@NOTHING@.0|1|:@NOTHING@.0
DISPLAY=unix:@NOTHING@|1|unix:@NOTHING@
DISPLAY=:@STALE@|1|:@STALE@
DISPLAY=localhost:@NOTHING@.0|1|localhost:@NOTHING@.0
DISPLAY=nonsense|1|nonsense
DISPLAY= WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=@RUNTIME@|1|wayland-9
DISPLAY= XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=@RUNTIME@|1|wayland-0
DISPLAY= WAYLAND_DISPLAY=wayland-7 XDG_RUNTIME_DIR=@RUNTIME@|0|
DISPLAY= WAYLAND_DISPLAY=@RUNTIME@/wayland-7|0|
DISPLAY=|1|no display
DISPLAY= QT_QPA_PLATFORM=offscreen|0|
DISPLAY=:@NOTHING@ QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-7 XDG_RUNTIME_DIR=@RUNTIME@|0|
CASES
kill "$listener" 2>/dev/null

# --- without a terminal: a log, and a failure shown in a window --------------
# A build that fails with the compiler's message.
mkdir -p "$work/failing-build"
cat >"$work/failing-build/cmake" <<'EOF'
#!/bin/sh
case " $* " in *" zibor-message "*) exec "$FAKE_HARNESS_CMAKE" "$@" ;; esac
echo "cmake $*" >>"$FAKE_LOG"
if [ "$1" = -S ]; then mkdir -p "$4" && : >"$4/build.ninja"; exit 0; fi
echo "main.cpp:1:1: error: the compiler stopped here" >&2
exit 1
EOF
# A program that stops at once with an error of Qt's.
mkdir -p "$work/failing-program"
cat >"$work/failing-program/cmake" <<'EOF'
#!/bin/sh
case " $* " in *" zibor-message "*) exec "$FAKE_HARNESS_CMAKE" "$@" ;; esac
echo "cmake $*" >>"$FAKE_LOG"
if [ "$1" = -S ]; then mkdir -p "$4" && : >"$4/build.ninja"; exit 0; fi
printf '#!/bin/sh\necho "qt.qpa.plugin: the platform plugin failed" >&2\nexit 134\n' >"$2/zibor"
chmod +x "$2/zibor"
EOF
# Neither the message program nor the program builds.
mkdir -p "$work/failing-all"
grep -v zibor-message "$work/failing-build/cmake" >"$work/failing-all/cmake"
chmod +x "$work/failing-build/cmake" "$work/failing-program/cmake" "$work/failing-all/cmake"

n=0
# case | window tools | who installs | extra stand-ins | ZIBOR_FOLDER | exit | shown by | what it says
while IFS='|' read -r name tools who stand_ins own code shown_by says; do
  n=$((n + 1)); fresh "menu$n"
  rm -rf "$work/menu-path"; mkdir -p "$work/menu-path"
  for t in $tools; do ln -s "$work/windows/$t" "$work/menu-path/$t"; done
  fakes_first="$work/menu-path${stand_ins:+:$work/$stand_ins}"
  uid=0 with_sudo=0; [ "$who" = user ] && uid=1000
  folder_env=(); [ -n "$own" ] && folder_env=(ZIBOR_FOLDER="$home/$own")
  run_with FAKE_HARNESS_CMAKE="$work/fakes/cmake" "${folder_env[@]}" bash "$root/scripts/run" </dev/null >/dev/null 2>"$work/err"; got=$?
  fakes_first=""
  log="$home/.local/state/zibor/run.log"
  what="menu start, $name"
  check "$what: exit $code, got $got" [ "$got" -eq "$code" ]
  check "$what: a log, holding the last line printed" \
    bash -c '[ -f "$2" ] && { [ ! -s "$1" ] || grep -qF -- "$(tail -n 1 "$1")" "$2"; }' _ "$work/err" "$log"
  if [ -z "$shown_by" ]; then
    check "$what: no window" [ ! -e "$FAKE_LOG.windows" ]
    continue
  fi
  check "$what: one window, by $shown_by" bash -c '[ "$(cat "$1")" = "$2" ]' _ "$FAKE_LOG.windows" "$shown_by"
  check "$what: the window says '$says'" grep -qF -- "$says" "$FAKE_LOG.window"
  check "$what: the window names the log" grep -qF -- "$log" "$FAKE_LOG.window"
done <<'CASES'
started well|zenity|root|||0||
missing package|zenity kdialog xmessage|user|||1|zenity|administrator: apt-get update && apt-get install
missing package, KDE|kdialog xmessage|user|||1|kdialog|administrator: apt-get update && apt-get install
refused folder|xmessage|root||Łódź|1|xmessage|letters outside Windows-1252
failed build|zenity xmessage|root|failing-build||1|zibor-message|error: the compiler stopped here
program fails at once|zenity|root|failing-program||134|zibor-message|qt.qpa.plugin: the platform plugin failed
nothing builds|zenity|root|failing-all||1|zenity|the message program could not be built
no window tool at all||user|||1||
CASES

# A log on a full disk: the window says that the log is not whole rather
# than naming it as holding everything.
fresh full-log
mkdir -p "$home/.local/state/zibor" "$work/menu-path"
ln -sf "$work/windows/zenity" "$work/menu-path/zenity"
if ! command -v mount >/dev/null || ! unshare -m true 2>/dev/null; then
  echo "SKIPPED: a log on a full disk: cannot mount a file system of its own (unshare -m)"
else
  fakes_first="$work/menu-path"; uid=1000
  # shellcheck disable=SC2016
  run_with "$(command -v unshare)" -m -- bash -c '
    "$1" -t tmpfs -o size=16k tmpfs "$2" || exit 99
    cat /dev/zero >"$2/fill" 2>/dev/null
    bash "$3"' _ "$(command -v mount)" "$home/.local/state/zibor" "$root/scripts/run" \
    </dev/null >/dev/null 2>"$work/err"; got=$?
  fakes_first=""; uid=0
  check "full log: fails ($got)" [ "$got" -eq 1 ]
  check "full log: tee says the disk is full" grep -q 'No space left on device' "$work/err"
  check "full log: the window says the log is not whole" grep -qF 'could not be written whole' "$FAKE_LOG.window"
  check "full log: the window does not claim it holds everything" \
    bash -c '! grep -qF "Everything that was printed" "$1"' _ "$FAKE_LOG.window"
fi

# With a terminal the messages are there: no log and no window. script(1)
# gives the start a terminal of its own.
if command -v script >/dev/null; then
  fresh terminal
  ln -sf "$work/windows/zenity" "$work/menu-path/zenity"
  fakes_first="$work/menu-path"; uid=1000
  run_with SHELL=/bin/bash script -qec "bash '$root/scripts/run'" /dev/null >"$work/out" 2>&1; got=$?
  fakes_first=""; uid=0
  check "terminal start: fails ($got)" [ "$got" -ne 0 ]
  check "terminal start: the message on the terminal" grep -q 'administrator: apt-get' "$work/out"
  check "terminal start: no window, no log" \
    bash -c '[ ! -e "$1.windows" ] && [ ! -e "$2/.local/state/zibor" ]' _ "$FAKE_LOG" "$home"
else
  echo "script(1) is missing: the terminal start is not tried"
fi

# --- two starts at once: the second waits for the first one's build ----------
# The build takes until the test says go; a second build while one runs is
# logged, as it broke the real one (a CMake error, ranlib's bus error).
mkdir -p "$work/slow-build"
cat >"$work/slow-build/cmake" <<'EOF'
#!/bin/sh
case " $* " in *" zibor-message "*) exec "$FAKE_HARNESS_CMAKE" "$@" ;; esac
echo "cmake $*" >>"$FAKE_LOG"
if [ "$1" = -S ]; then mkdir -p "$4" && : >"$4/build.ninja"; exit 0; fi
mkdir "$FAKE_LOG.building" 2>/dev/null || { echo "two builds at once" >>"$FAKE_LOG"; exit 1; }
i=0
while [ ! -e "$FAKE_LOG.go" ]; do sleep 0.05; i=$((i + 1)); [ $i -lt 1200 ] || exit 1; done
printf '#!/bin/sh\necho "zibor started in $(pwd)" >>"$FAKE_LOG"\n' >"$2/zibor"
chmod +x "$2/zibor"
rmdir "$FAKE_LOG.building"
EOF
chmod +x "$work/slow-build/cmake"

fresh twice
fakes_first="$work/slow-build"
run_with FAKE_HARNESS_CMAKE="$work/fakes/cmake" bash "$root/scripts/run" >/dev/null 2>"$work/err1" &
first=$!
check "two starts: the first one builds" until_true test -d "$FAKE_LOG.building"
: >"$work/out2"
run_with FAKE_HARNESS_CMAKE="$work/fakes/cmake" bash "$root/scripts/run" >"$work/out2" 2>"$work/err2" &
second=$!
check "two starts: the second one waits for the build" \
  until_true grep -q 'waiting for it\|two builds at once' "$work/out2" "$FAKE_LOG"
touch "$FAKE_LOG.go"
wait "$first"; got1=$?
wait "$second"; got2=$?
fakes_first=""
check "two starts: both succeed ($got1, $got2: $(cat "$work/err1" "$work/err2"))" [ "$got1$got2" = 00 ]
check "two starts: never two builds at once" bash -c '! grep -q "two builds at once" "$1"' _ "$FAKE_LOG"
check "two starts: the program starts twice" [ "$(grep -c 'zibor started' "$FAKE_LOG")" -eq 2 ]
check "two starts: the program holds no lock" \
  flock -n "$root/build/.run.lock" true

finish
