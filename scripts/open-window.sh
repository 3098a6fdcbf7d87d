#!/usr/bin/env bash
# Installs what is needed, builds the release configuration and opens the window.
# Without a display (DISPLAY unset) the window opens on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target Project1

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/Project1
fi
echo "No display found: opening the window on a virtual X server (xvfb-run)."
exec xvfb-run -a build/release/app/Project1
