#!/usr/bin/env bash
# Installs what Tallowbrook needs on Debian 12; runs apt through sudo when not root.
# --tests also installs what only the tests and benchmarks run: the PostgreSQL 15 server programs, and the
# tools that check the Debian package and drive the installed program, and the print scheduler the printing
# tests start privately.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ninja-build
    qt6-base-dev libgl1-mesa-dev          # Qt 6 Widgets, PrintSupport
    qt6-image-formats-plugins qt6-qpa-plugins   # .ico and .gif pictures, the window system plug-ins
    libsqlcipher-dev libssl-dev           # the encrypted database and its key derivation
    sqlcipher                             # the engine's own shell: administrators open the register with it
    libpq-dev                             # the register on a PostgreSQL server (several desks on one register)
    libchm-dev fp-utils                   # reading and compiling the help file
    libzint-dev                           # the barcodes of the visitor badge
    fonts-liberation fonts-droid-fallback # Arial stand-in for the reports; Chinese and Japanese glyphs
    fonts-nanum fonts-noto-core           # Hangul; Arabic, Hebrew, Thai, Devanagari and more, for names
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    poppler-utils                         # pdftotext, pdftoppm: report tests
    xvfb xauth                            # a display for the program when none is there
    locales-all                           # the locales the display-format tests run in
    clang-format                          # the format check of the sources (scripts/check-format.sh)
    file                                  # the package build finds the binaries whose libraries it declares
)

# The server package also sets up and starts a server of its own on a machine with systemd; a desk that
# only runs the program (its register in a file, or on a site's server) does not need it.
if [ "${1:-}" = "--tests" ]; then
    packages+=(postgresql-15) # the private servers the server tests and benchmarks start and stop
    packages+=(lintian desktop-file-utils appstream) # the package's checks
    packages+=(xdotool)                              # watches and answers the installed program's windows
    packages+=(cups cups-client printer-driver-cups-pdf) # the private print scheduler and its PDF queues
    packages+=(zbar-tools) # reads the badges' barcodes back from their pictures
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
