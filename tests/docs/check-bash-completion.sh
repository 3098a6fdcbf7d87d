#!/usr/bin/env bash
# What the bash completion offers in the cases where it does more than list the options: the
# values after --road and --format (also written with "=", which bash may or may not split off),
# files after --r @, and nothing where a number is due (not even the options).
#   tests/docs/check-bash-completion.sh BASH_COMPLETION
set -euo pipefail
completion=$1

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/r-digits.txt" "$files/s.txt"

# Each case: the words after "fgprime", the last one being completed, separated by "|"; then
# what the completion offers, sorted and separated by spaces.
cases=(
  "--fo|--format"
  "--p|--p-bits --progress"
  "--format||json moduli pem text"
  "--format|p|pem"
  "--road||sieve window"
  "--road|x|"
  "--format|=||json moduli pem text"
  "--format|=|j|json"
  "--format=m|--format=moduli"
  "--road=|--road=sieve --road=window"
  "--bits|5|"
  "--s||"
  "--bits|--|"
  "--seed|-|"
  "--max-seconds|-|"
  "-r|@$files/r|@$files/r-digits.txt"
  "--r|12|"
  "--bits|64|--q|--q-bits --quiet"
)

failed=0
for case in "${cases[@]}"; do
  words=${case%|*} expected=${case##*|}
  offered=$(bash -c 'source "$1"; IFS="|" read -ra words <<<"$2"
                     [[ $2 == *"|" ]] && words+=("")
                     COMP_WORDS=(fgprime "${words[@]}"); COMP_CWORD=${#words[@]}; _fgprime
                     printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$words" | sed '/^$/d' | sort | paste -sd' ')
  if [ "$offered" != "$expected" ]; then
    echo "fgprime ${words//|/ }<Tab>: offered '$offered', expected '$expected'"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "check-bash-completion: ${#cases[@]} cases pass"
