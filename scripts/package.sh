#!/usr/bin/env bash
# Builds the Debian package: ./scripts/package.sh [VERSION] writes tallowbrook_VERSION_<arch>.deb into the
# project's folder (VERSION defaults to the project's). The program is the optimised build of
# ./scripts/run.sh, in the same folder; another VERSION changes only the package's metadata, so building
# a second package reuses that build as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

version=${1:-}
if [ -n "$version" ] && ! [[ $version =~ ^[0-9][A-Za-z0-9.+~]*$ ]]; then
    echo "usage: $0 [VERSION]   (a Debian version without a revision, such as 3.0.1)" >&2
    exit 2
fi

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target package-files
mkdir -p build/release/packages

args=(-G DEB --config build/release/CPackConfig.cmake -B build/release/packages)
[ -n "$version" ] && args+=(-D "CPACK_PACKAGE_VERSION=$version")
cpack "${args[@]}" >build/release/packages/cpack.log 2>&1 || {
    cat build/release/packages/cpack.log >&2
    exit 1
}
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' build/release/packages/cpack.log)
[ -f "$deb" ] || { cat build/release/packages/cpack.log >&2; exit 1; }
mv -f "$deb" .
echo "Built $(basename "$deb")"
