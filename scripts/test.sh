#!/usr/bin/env bash
# Installs what is missing, checks the sources' format, builds with warnings as errors and runs every
# test: once plainly, once with AddressSanitizer and UndefinedBehaviorSanitizer, the threaded ones once
# more with ThreadSanitizer; then the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --tests
jobs=$(nproc)
./scripts/check-format.sh

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/debug -j "$jobs"
ctest --test-dir build/debug --output-on-failure -j "$jobs"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLOWBROOK_SANITIZE=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

# Once more with ThreadSanitizer, only the tests that start threads of our own: reads in parts on both
# engines with the kept logins their helpers take (tst_RecordsetSort, tst_PgConnection, tst_Visit), the
# sort in two halves (tst_RecordsetSort), the pick list's merge in two and its search forms
# (tst_VisitorPickList), the list's IDs read on after it opens (tst_ListRows), a list read beside its
# check (tst_ReportCommands) and the index build after a purge (tst_frmDeleteVisitors). Qt and GLib are
# not built for it: tests/tsan.supp names the reports that are theirs.
thread_tests=(tst_RecordsetSort tst_PgConnection tst_Visit tst_VisitorPickList tst_ListRows tst_ReportCommands
    tst_frmDeleteVisitors)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLOWBROOK_TSAN=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target "${thread_tests[@]}"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=0:second_deadlock_stack=1"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R "^($(IFS='|'; echo "${thread_tests[*]}"))\$"

# The Debian package, built, installed and started as a desk gets it; the machine is as before afterwards.
./scripts/test-package.sh
