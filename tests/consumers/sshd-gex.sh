#!/usr/bin/env bash
# sshd with fgprime's moduli lines as its only ModuliFile: ssh completes a
# diffie-hellman-group-exchange-sha256 key exchange on one of them. sshd quietly falls back to a
# built-in group of its own when no line suits it (a line it cannot parse, a size field it
# disagrees with, a missing file), and the exchange then completes all the same; so besides the
# logs of both sides, the test reads the group sshd sent off the wire and finds it among our lines.
#   sshd-gex.sh PATH-TO-FGPRIME
. "$(dirname "$0")/lib.sh"
need ssh ssh-keygen
sshd=$(daemon sshd openssh-server)

# The client asks for at least 2048 bits (OpenSSH 9.2 allows nothing less), so the lines are
# 2048-bit; two of them, of which sshd picks one at random.
count=2
run_fgprime --p-bits 2048 --count "$count" --format moduli --seed 20260201 >"$scratch/moduli"
[ "$(wc -l <"$scratch/moduli")" -eq "$count" ] ||
  fail "fgprime --count $count --format moduli wrote $(wc -l <"$scratch/moduli") lines$(show "$scratch/moduli")"

ssh-keygen -q -t ed25519 -N '' -C '' -f "$scratch/host_key" || fail "ssh-keygen could not make a host key"

# sshd as root would want /run/sshd and the system's privilege-separation user; as an ordinary
# user it needs neither, so as root it runs as one, owning its files. (A prefix, not a function:
# a function run in the background would be a subshell, whose pid is not sshd's.)
drop=()
if as_root; then need setpriv; drop=(setpriv --reuid="$service_user" --regid="$service_group" --clear-groups --); fi

# start_sshd PORT: returns 2 when the port was taken meanwhile.
start_sshd() {
  local port=$1
  cat >"$scratch/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $scratch/host_key
ModuliFile $scratch/moduli
PidFile $scratch/sshd.pid
KexAlgorithms diffie-hellman-group-exchange-sha256
LogLevel DEBUG3
UsePAM no
StrictModes no
AuthorizedKeysFile none
PasswordAuthentication no
KbdInteractiveAuthentication no
EOF
  if as_root; then chown -R "$service_user:$service_group" "$scratch"; fi
  "${drop[@]}" "$sshd" -t -f "$scratch/sshd_config" 2>"$scratch/sshd-t.log" ||
    fail "sshd -t refuses the configuration$(show "$scratch/sshd-t.log")"
  : >"$scratch/sshd.log"
  "${drop[@]}" "$sshd" -D -e -f "$scratch/sshd_config" 2>>"$scratch/sshd.log" &
  sshd_pid=$!
  started_pids+=("$sshd_pid")
  await_start "$sshd_pid" "$scratch/sshd.log" "sshd on 127.0.0.1:$port" \
    grep -q "Server listening on 127.0.0.1 port $port" "$scratch/sshd.log"
}

for attempt in 1 2 3 4 5; do
  port=$(free_port)
  status=0
  start_sshd "$port" || status=$?
  [ "$status" -eq 2 ] || break
  [ "$attempt" -lt 5 ] || fail "every port tried was taken before sshd bound it"
done

# ssh's connection goes through this relay, which keeps what sshd sends: the key exchange before
# NEWKEYS is in the clear.
cat >"$scratch/relay.sh" <<'EOF'
exec 3<>"/dev/tcp/127.0.0.1/$1"
tee "$2" <&3 &
trap 'kill $! 2>/dev/null' EXIT
cat >&3
EOF

# Authentication then fails (no method is offered); the exchange before it is what counts.
status=0
timeout 30 ssh -vvv -F /dev/null -p "$port" -l "$service_user" \
  -o KexAlgorithms=diffie-hellman-group-exchange-sha256 -o BatchMode=yes \
  -o ProxyCommand="bash $scratch/relay.sh %p $scratch/from-sshd.bin" \
  -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o GlobalKnownHostsFile=/dev/null \
  -o IdentityAgent=none -o PubkeyAuthentication=no -o PasswordAuthentication=no \
  -o KbdInteractiveAuthentication=no -o GSSAPIAuthentication=no -o HostbasedAuthentication=no \
  127.0.0.1 true >"$scratch/ssh.log" 2>&1 || status=$?
[ "$status" -ne 124 ] || fail "ssh did not finish within 30 s$(show "$scratch/ssh.log")$(show "$scratch/sshd.log")"

for said in 'kex: algorithm: diffie-hellman-group-exchange-sha256' 'SSH2_MSG_KEX_DH_GEX_GROUP received' \
  'SSH2_MSG_NEWKEYS received' 'SSH2_MSG_SERVICE_ACCEPT received'; do
  grep -qF "$said" "$scratch/ssh.log" ||
    fail "ssh's log lacks \"$said\": the group exchange did not complete$(show "$scratch/ssh.log")$(show "$scratch/sshd.log")"
done
# sshd names the file and line of each line it skips, and warns when it falls back.
if grep -aE 'WARNING|fallback|moduli:[0-9]+:' "$scratch/sshd.log" >"$scratch/complaints"; then
  fail "sshd did not take every moduli line:$(show "$scratch/complaints")"
fi
# Both sides log "bits set: k/n" for their DH values, n being the size of the group in use.
grep -qE 'bits set: [0-9]+/2048([^0-9]|$)' "$scratch/ssh.log" ||
  fail "ssh did not use a 2048-bit group$(show "$scratch/ssh.log")"
grep -aqE 'bits set: [0-9]+/2048([^0-9]|$)' "$scratch/sshd.log" ||
  fail "sshd did not use a 2048-bit group$(show "$scratch/sshd.log")"

# mpint HEX: an SSH multiple-precision integer (RFC 4251) in hex: a 4-byte length, then the
# bytes, with a zero byte in front when the top bit is set.
mpint() {
  local hex=$1
  hex=${hex#"${hex%%[!0]*}"}
  [ $((${#hex} % 2)) -eq 0 ] || hex=0$hex
  [[ ${hex:0:1} != [89A-F] ]] || hex=00$hex
  printf '%08X%s' $((${#hex} / 2)) "$hex"
}
# KEX_DH_GEX_GROUP is message 31: its type byte, then p and g.
[ -s "$scratch/from-sshd.bin" ] || fail "the relay between ssh and sshd kept nothing$(show "$scratch/ssh.log")"
wire=$(od -An -v -tx1 "$scratch/from-sshd.bin" | tr -d ' \n' | tr a-f A-F)
found=
while read -r _ _ _ _ _ generator modulus; do
  modulus=${modulus^^}
  [[ $wire != *"1F$(mpint "$modulus")$(mpint "${generator^^}")"* ]] || found=$modulus
done <"$scratch/moduli"
[ -n "$found" ] || fail "the group sshd sent is none of our moduli lines$(show "$scratch/moduli")"

echo "$test_name: $($sshd -V 2>&1 | cut -d, -f1) exchanged keys on our $(bits "$found")-bit modulus ${found:0:16}..."
