#!/usr/bin/env bash
# Installs what the tool needs to build, run and test on Debian 12. Safe to run again.
#   scripts/install-deps.sh               the tool's packages
#   scripts/install-deps.sh PACKAGE...    just these (run-fuzz.sh asks for its own this way)
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf          # toolchain
  qt6-base-dev                           # the windowing platform
  libcli11-dev nlohmann-json3-dev        # fgprime's options and JSON output
  libssl-dev                             # the tests compare fgprime's SHA-256, ChaCha20, PEM with it
  openssl                                # the tests check those parameters with it
  libgtest-dev libbenchmark-dev          # tests and benchmarks
  libgmp-dev                             # the tests' and benchmarks' reference arithmetic
  fonts-liberation2                      # a sans with the metrics the window was laid out for
  xvfb xauth                             # a display for machines that have none
  clang-format                           # the layout check of CI
  desktop-file-utils                     # CI's check of the installed desktop entry
  valgrind                               # CI: memcheck of the x86-64 kernels' asm
  qemu-user                              # CI: a processor without BMI2/ADX (qemu-x86_64)
  nginx                                  # consumer tests: ssl_dhparam in a TLS 1.2 DHE handshake
  openssh-server                         # consumer tests: sshd's ModuliFile in a group exchange
  openssh-client                         # consumer tests: ssh's side of it, ssh-keygen -M screen
  groff-base man-db                      # the manual pages' tests: groff -ww, man --warnings, lexgrog
  zsh                                    # the tests parse the zsh completion with zsh -n
  dpkg-dev                               # cpack's Debian package: dpkg-shlibdeps finds its Depends
  lintian                                # CI's check of that package
)
[ $# -eq 0 ] || packages=("$@")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# nginx and openssh-server start their system services on install (port 80, port 22); the tests
# run their own instances, so forbid that start unless the machine already has a policy.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  trap '"${as_root[@]}" rm -f "$policy"' EXIT
  printf '#!/bin/sh\n# written by install-deps.sh for the length of one install\nexit 101\n' |
    "${as_root[@]}" tee "$policy" >/dev/null
  "${as_root[@]}" chmod 755 "$policy"
fi

"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
