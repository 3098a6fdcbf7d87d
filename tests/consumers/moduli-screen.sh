#!/usr/bin/env bash
# `ssh-keygen -M screen`, the check an administrator runs before adding lines to sshd's moduli
# file, keeps every line fgprime writes. It skips what it rejects without an error (a size field
# that is not the bit length less one, a type other than 2 or 4, a composite), so the lines it
# writes are counted and compared with ours.
#   moduli-screen.sh PATH-TO-FGPRIME
. "$(dirname "$0")/lib.sh"
need ssh-keygen

# fgprime's options for each part of one moduli file of several sizes, as /etc/ssh/moduli is
# (small ones: a debug build takes some 20 s for one 3072-bit safe prime).
parts=(
  "--p-bits 2048 --count 2 --format moduli --seed 20260301"
  "--p-bits 1536 --count 1 --format moduli --seed 20260302"
)

given=0
for options in "${parts[@]}"; do
  # shellcheck disable=SC2086  # the options are words
  run_fgprime $options >"$scratch/part"
  count=$(sed -n 's/.*--count \([0-9]*\).*/\1/p' <<<"$options")
  [ "$(wc -l <"$scratch/part")" -eq "$count" ] ||
    fail "fgprime $options wrote $(wc -l <"$scratch/part") lines$(show "$scratch/part")"
  cat "$scratch/part" >>"$scratch/candidates"
  given=$((given + count))
done

# ssh-keygen's default of 100 Miller-Rabin rounds per line, as the man page's example runs it.
status=0
timeout 120 ssh-keygen -M screen -f "$scratch/candidates" "$scratch/screened" >"$scratch/screen.log" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] || fail "ssh-keygen -M screen exited with $status$(show "$scratch/screen.log")"

modulus_of() { awk '{ print toupper($7) }' "$1"; }
kept=$(wc -l <"$scratch/screened")
if [ "$kept" -ne "$given" ] || [ "$(modulus_of "$scratch/screened")" != "$(modulus_of "$scratch/candidates")" ]; then
  awk 'NR == FNR { kept[toupper($7)]; next } !(toupper($7) in kept)' "$scratch/screened" \
    "$scratch/candidates" >"$scratch/dropped"
  fail "ssh-keygen -M screen kept $kept of our $given lines; it dropped:$(show "$scratch/dropped")$(show "$scratch/screen.log")"
fi
echo "$test_name: ssh-keygen -M screen kept all $given lines ($(awk '{ print $5 + 1 }' "$scratch/screened" | sort -un | tr '\n' ' ')bits)"
