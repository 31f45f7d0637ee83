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

export QT_QPA_PLATFORM=offscreen
export PELLAR_REQUIRE_FIREBIRD=1
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
