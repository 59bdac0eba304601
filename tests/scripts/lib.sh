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
extra_tools() { local t real; for t in "$@"; do real="$(command -v "$t")" && ln -sf "$real" "$work/tools/$t"; done; }
extra_tools "${tools[@]}"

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
# with_sudo=1 puts sudo on the PATH; real_tools=1 puts the machine's own tools
# after the stand-ins and lets cmake be the real one, for a real build.
run_with()
{
  local path="$work/fakes:$work/tools"
  [ "${real_tools:-0}" = 1 ] && path="$work/fakes-real:$work/tools:$PATH"
  [ "${with_sudo:-0}" = 1 ] && path="$work/fakes-sudo:$path"
  env -i PATH="$path" HOME="$home" FAKE_LOG="$FAKE_LOG" FAKE_REAL_ID="$(command -v id)" \
    FAKE_UID="${uid:-0}" FAKE_INSTALLED="${installed:-none}" DISPLAY=:99 "$@"
}


# The last line of every test: the tally, and the exit status.
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
