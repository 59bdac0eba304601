# Shared by the scripts' tests: a recorder harness. apt-get, dpkg-query, id,
# sudo and cmake are stand-ins that log what they are asked, and the program
# is a stand-in that logs where it was started. Each case gets a fresh copy of
# the scripts, a fresh home folder and a PATH that holds only the tools the
# scripts may use, so a command they should not reach is not there.
# Sourced with SOURCE-ROOT as its first argument; a test adds tools to the
# PATH with extra_tools before its first case.
set -uo pipefail
src="$(cd "${1:?usage: <test>.sh SOURCE-ROOT}" && pwd)"
work="$(mktemp -d)"
exit_steps=()
on_exit() { exit_steps+=("$*"); } # a command line run at exit, before $work goes
trap 'for step in "${exit_steps[@]}"; do eval "$step"; done; rm -rf "$work"' EXIT

# A real X server of the test's own, on a display number it picks itself, so
# that the run command finds a display that is there.
test_display=""
if command -v Xvfb >/dev/null; then
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  on_exit kill "$xvfb_pid"
  read -r -t 30 number <"$work/display" && test_display=":$number"
fi
[ -n "$test_display" ] || { echo "the scripts' tests need Xvfb (package xvfb)" >&2; exit 1; }
passed=0
failed=0

check() # description, then a command that must succeed
{
  local what="$1"; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}

# The tools the scripts use, each a link to the real one.
tools=(bash sh env cat grep sed mkdir rm ln mv chmod mktemp realpath readlink dirname iconv printf
       nproc tail id cp find stat sort cmp od tr head basename touch perl flock tee true)
mkdir -p "$work/tools"
extra_tools() { local t real; for t in "$@"; do real="$(type -P "$t")" && ln -sf "$real" "$work/tools/$t"; done; }
extra_tools "${tools[@]}"

# Stand-ins. FAKE_INSTALLED is the status dpkg gives every package (none:
# not known); FAKE_UID is what
# id -u answers; sudo -n fails when FAKE_SUDO_ASKS=1 (a password is needed);
# every call is logged to $FAKE_LOG.
mkdir -p "$work/fakes" "$work/fakes-sudo"
cat >"$work/fakes/dpkg-query" <<'EOF'
#!/bin/sh
[ "$FAKE_INSTALLED" != none ] && printf '%s' "$FAKE_INSTALLED"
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
if [ "$1" = -n ]; then shift; [ "$FAKE_SUDO_ASKS" = 1 ] && exit 1; fi
exec "$@"
EOF
# cmake: logs its arguments; a build makes a program that logs the folder it
# was started in, or the message program, which logs what it was to show.
cat >"$work/fakes/cmake" <<'EOF'
#!/bin/sh
echo "cmake $*" >>"$FAKE_LOG"
if [ "$1" = -S ]; then mkdir -p "$4" && : >"$4/build.ninja"; exit 0; fi
dir="$2"
for target; do :; done
if [ "$target" = zibor-message ]; then
  printf '#!/bin/sh\necho zibor-message >>"$FAKE_LOG.windows"; echo "$*" >>"$FAKE_LOG.window"\n' >"$dir/zibor-message"
  chmod +x "$dir/zibor-message"
  exit 0
fi
cat >"$dir/zibor" <<'PROG'
#!/bin/sh
echo "zibor started in $(pwd)" >>"$FAKE_LOG"
PROG
chmod +x "$dir/zibor"
EOF
chmod +x "$work/fakes/"* "$work/fakes-sudo/"*
rm -f "$work/tools/id"
# The stand-ins but cmake, for real_tools=1.
mkdir -p "$work/fakes-real"
for f in "$work/fakes/"*; do [ "${f##*/}" = cmake ] || ln -s "$f" "$work/fakes-real/"; done

# A fresh checkout copy and home; sets root, home, FAKE_LOG. The copy is
# named CHECKOUT when given, a path below the case's folder.
fresh()
{
  local n="$1"
  root="$work/case$n/${2:-checkout}" home="$work/case$n/home"
  mkdir -p "$root/scripts" "$root/resources/desktop" "$home"
  cp "$src/scripts/"* "$root/scripts/"
  cp "$src/resources/desktop/zibor.png" "$root/resources/desktop/"
  export FAKE_LOG="$work/case$n/log"
  : >"$FAKE_LOG"
}

# Runs a script with the stand-ins; extra VAR=value words come first.
# with_sudo=1 puts sudo on the PATH; fakes_first=DIR puts a test's own
# stand-ins before the others; real_tools=1 puts the machine's own tools after
# the stand-ins and lets cmake be the real one, for a real build;
# as_user=UID[:GID] runs it as that user (the test must be root), so that
# permission bits count.
run_with()
{
  local path="$work/fakes:$work/tools" who=()
  [ "${real_tools:-0}" = 1 ] && path="$work/fakes-real:$work/tools:$PATH"
  [ -n "${fakes_first:-}" ] && path="$fakes_first:$path"
  [ "${with_sudo:-0}" = 1 ] && path="$work/fakes-sudo:$path"
  [ -n "${as_user:-}" ] &&
    who=(setpriv --reuid="${as_user%%:*}" --regid="${as_user##*:}" --clear-groups)
  "${who[@]}" env -i PATH="$path" HOME="$home" FAKE_LOG="$FAKE_LOG" FAKE_REAL_ID="$(command -v id)" \
    FAKE_UID="${uid:-0}" FAKE_INSTALLED="${installed:-none}" FAKE_SUDO_ASKS="${sudo_asks:-0}" \
    DISPLAY="$test_display" "$@"
}


# The last line of every test: the tally, and the exit status.
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
