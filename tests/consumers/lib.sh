# Shared by the consumer tests: a scratch directory removed on exit with every process the test
# started, failure messages, free ports, the unprivileged user, and reading numbers out of
# OpenSSL's text dumps. Sourced, not run.
set -euo pipefail

test_name=$(basename "$0" .sh)
fgprime=${1:?usage: $0 PATH-TO-FGPRIME}
[ -x "$fgprime" ] || { echo "$test_name: FAIL: fgprime is not an executable file: $fgprime" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/fgprime-$test_name.XXXXXX")
started_pids=()
cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || continue
    # A consumer that ignores TERM for 5 s is killed, so that the directory can go.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

fail() {
  echo "$test_name: FAIL: $*" >&2
  exit 1
}

# show FILE: the last lines of a log, indented, for a failure message.
show() {
  printf '\n--- last lines of %s:\n' "${1#"$scratch"/}"
  tail -n 30 "$1" 2>/dev/null | sed 's/^/    /'
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
  done
}

# daemon NAME PACKAGE: the path of a server program, which is in /usr/sbin, off an ordinary user's
# PATH on Debian.
daemon() {
  local path
  path=$(command -v "$1" || echo "/usr/sbin/$1")
  [ -x "$path" ] || fail "$1 is not installed (scripts/install-deps.sh installs $2)"
  echo "$path"
}

# run_fgprime ARG...: the binary under test, its stdout the caller's. The bound only keeps a hang
# from lasting: a debug build on the portable kernels, sharing the cores with the rest of the
# suite, takes a minute or more for a few 2048-bit safe primes.
run_fgprime() {
  local status=0
  timeout 300 "$fgprime" --quiet "$@" || status=$?
  [ "$status" -eq 0 ] || fail "fgprime $* exited with $status"
}

# A consumer started as root gives up its rights to this user; as anyone else it stays that user.
service_user=nobody
service_group=$(id -gn "$service_user" 2>/dev/null || echo nogroup)
as_root() { [ "$(id -u)" -eq 0 ]; }

# free_port: a port on 127.0.0.1 that nothing listens on now. Another process may take it before
# the consumer binds it; the callers start again on a new port when that happens.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  fail "no free port on 127.0.0.1 in 100 tries"
}

# listening PORT: something accepts connections there.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# await_start PID LOG WHAT READY...: waits up to 10 s for the daemon PID to be ready (the command
# READY... succeeds); 2 when it ended because its port was taken meanwhile (the caller tries
# another), a failure with its log when it ended otherwise or never got ready.
await_start() {
  local pid=$1 log=$2 what=$3
  shift 3
  for _ in $(seq 100); do
    "$@" && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      grep -q 'Address already in use' "$log" && return 2
      fail "$what did not start$(show "$log")"
    fi
    sleep 0.1
  done
  fail "$what was not ready within 10 s$(show "$log")"
}

# dump_field FILE NAME [pkeyparam|pkey]: a number (P, Q, G) of the parameters or key in FILE as
# `openssl pkeyparam -text` (or `pkey -text`) shows it, in upper-case hex without leading zeros.
# OpenSSL writes short numbers on the label's line, as "G:    2 (0x2)".
dump_field() {
  openssl "${3:-pkeyparam}" -in "$1" -noout -text | awk -v name="$2" '
    $1 == name ":" {
      on = 1
      if (match($0, /\(0x[0-9a-fA-F]+\)/)) { hex = substr($0, RSTART + 3, RLENGTH - 4); on = 0 }
      next
    }
    on && /^ *[0-9a-f][0-9a-f](:[0-9a-f][0-9a-f])*:? *$/ { gsub(/[: ]/, ""); hex = hex $0; next }
    { on = 0 }
    END { print hex }' | tr a-f A-F | sed 's/^0*//'
}

# bits HEX: the bit length of a number in hex without leading zeros.
bits() {
  local hex=$1 first
  first=$((16#${hex:0:1}))
  local top=0
  while [ "$first" -gt 0 ]; do top=$((top + 1)); first=$((first >> 1)); done
  echo $(((${#hex} - 1) * 4 + top))
}
