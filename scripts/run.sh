#!/usr/bin/env bash
# Installs what is missing, builds, lays down a program folder with its database and starts Tallowbrook.
# The program folder is $TALLOWBROOK_FOLDER, or ~/Tallowbrook; an existing database is always kept.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target tallowbrook tallowbrook-setup

folder="${TALLOWBROOK_FOLDER:-$HOME/Tallowbrook}"
build/release/program/tallowbrook-setup "$folder"

if [ ! -x "$folder/tallowbrook" ]; then
    echo "The program folder is ready at $folder."
    exit 0
fi
echo "Starting Tallowbrook from $folder"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: Tallowbrook runs on a virtual display (xvfb-run) until you close it (Ctrl+C)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$folder/tallowbrook"
fi
exec "$folder/tallowbrook"
