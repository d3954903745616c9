#!/usr/bin/env bash
# Checks that the C++ sources match .clang-format; with --fix, formats them in place instead.
# CI runs the check (scripts/test.sh); `cmake --build <dir> --target format` runs the fix.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "clang-format is missing: run scripts/install-deps.sh" >&2
    exit 1
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && exit 0

if [ "${1:-}" = "--fix" ]; then
    "$clang_format" -i "${files[@]}"
    exit 0
fi

if ! "$clang_format" --dry-run --Werror "${files[@]}"; then
    echo "Some sources do not match .clang-format: run scripts/check-format.sh --fix" >&2
    exit 1
fi
