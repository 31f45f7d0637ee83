#!/usr/bin/env bash
# Builds Pellar and runs every test, the database tests on SQLite and on a local Firebird server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
eval "$(bash scripts/start-firebird.sh)"

BUILD_DIR="${PELLAR_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
# The .deb, for its end-to-end test (stripped, gzip: a few seconds).
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)

# A full run also builds the template, rule-script and workbook tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them (those libraries read what users and other programs wrote;
# a few CPU-minutes). The whole suite under the sanitizers: see the README's developer notes.
if [ $# -eq 0 ]; then
    SANITIZE_DIR="${PELLAR_SANITIZE_BUILD_DIR:-build-sanitize}"
    cmake -S . -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLAR_SANITIZE=ON \
        -DPELLAR_BUILD_BENCH=OFF >/dev/null
    cmake --build "$SANITIZE_DIR" -j "$(nproc)" --target tst_platform_script tst_platform_workbook tst_platform_report
    for test in script workbook report; do
        QT_QPA_PLATFORM=offscreen "$SANITIZE_DIR/tests/platform/$test/tst_platform_$test" --gtest_brief=1
    done
fi

# The whole suite last, so that its summary closes the output.
export QT_QPA_PLATFORM=offscreen
export PELLAR_REQUIRE_FIREBIRD=1
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" "$@")
