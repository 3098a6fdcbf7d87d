#!/usr/bin/env bash
# `openssl genpkey -paramfile` makes a key pair from each block fgprime writes, and the key holds
# the block's p. OpenSSL makes X9.42 keys only for q of 160, 224 or 256 bits (it fails on others,
# 255 or 257 included, though `pkeyparam -check` calls such a block valid), and it leaves an empty
# key file behind when it fails, so the test checks the key, not only the exit status.
#   genpkey.sh PATH-TO-FGPRIME
. "$(dirname "$0")/lib.sh"
need openssl

# Each case: the PEM label expected, the bits of p and of q (none for a safe prime, whose q is
# (p - 1) / 2 and not in the block), the blocks, and fgprime's options.
cases=(
  "DH PARAMETERS|2048||1|--p-bits 2048 --format pem --seed 20260401"
  "DH PARAMETERS|1024||2|--p-bits 1024 --count 2 --format pem --seed 20260402"
  "X9.42 DH PARAMETERS|2048|256|1|--p-bits 2048 --q-bits 256 --format pem --seed 20260403"
  "X9.42 DH PARAMETERS|2048|224|1|--p-bits 2048 --q-bits 224 --format pem --seed 20260404"
  "X9.42 DH PARAMETERS|1024|160|2|--p-bits 1024 --q-bits 160 --count 2 --format pem --seed 20260405"
)

n=0
for case in "${cases[@]}"; do
  IFS='|' read -r label p_bits q_bits blocks options <<<"$case"
  n=$((n + 1))
  dir="$scratch/case$n"
  mkdir "$dir"
  # shellcheck disable=SC2086  # the options are words
  run_fgprime $options >"$dir/all.pem"

  # One file per block: openssl reads only the first block of a file.
  awk -v dir="$dir" '/^-----BEGIN / { file = sprintf("%s/block%d.pem", dir, ++k) }
                     file { print > file }
                     /^-----END / { close(file); file = "" }' "$dir/all.pem"
  found=$(find "$dir" -name 'block*.pem' | wc -l)
  [ "$found" -eq "$blocks" ] || fail "fgprime $options wrote $found PEM blocks, not $blocks$(show "$dir/all.pem")"

  for block in "$dir"/block*.pem; do
    what="block $(basename "$block" .pem | tr -dc 0-9) of fgprime $options"
    head -n 1 "$block" | grep -qx -- "-----BEGIN $label-----" ||
      fail "$what is $(head -n 1 "$block"), not $label"
    p=$(dump_field "$block" P 2>"$block.log") && q=$(dump_field "$block" Q) ||
      fail "openssl cannot read $what$(show "$block.log")$(show "$block")"
    [ -n "$p" ] && [ "$(bits "$p")" -eq "$p_bits" ] || fail "$what: p has $(bits "${p:-0}") bits, not $p_bits"
    q_has=$([ -z "$q" ] || bits "$q")
    [ "$q_has" = "$q_bits" ] || fail "$what: q has ${q_has:-no} bits, not ${q_bits:-none}"

    key=${block%.pem}.key
    timeout 60 openssl genpkey -paramfile "$block" -out "$key" 2>"$key.log" ||
      fail "openssl genpkey made no key from $what$(show "$key.log")$(show "$block")"
    openssl pkey -in "$key" -check -noout >"$key.check" 2>&1 ||
      fail "the key openssl genpkey made from $what does not pass openssl pkey -check$(show "$key.check")"
    [ "$(dump_field "$key" P pkey)" = "$p" ] || fail "the key openssl genpkey made from $what has another p"
  done
  echo "$test_name: openssl genpkey made keys from the $blocks $label block(s) of fgprime $options"
done
