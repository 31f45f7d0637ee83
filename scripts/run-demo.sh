#!/usr/bin/env bash
# Builds Pellar and starts it on a ready demo installation (SQLite back end).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR="${PELLAR_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target Pellar pellar-make-demo

DEMO="${PELLAR_DEMO_DIR:-$HOME/pellar-demo}"
# A ready installation: configuration, data folder, first start with the administrator "ADM".
DEMO_PASSWORD="${PELLAR_DEMO_PASSWORD:-demo}"
"$BUILD_DIR/tools/pellar-make-demo" "$DEMO" "$DEMO_PASSWORD"
echo "Demo: użytkownik ADM, hasło: $DEMO_PASSWORD (katalog $DEMO)" >&2
export XDG_CONFIG_HOME="$DEMO/config"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Brak ekranu: uruchamiam pod xvfb-run." >&2
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/src/app/Pellar" "$@"
fi
exec "$BUILD_DIR/src/app/Pellar" "$@"
