#!/usr/bin/env bash
# A longer grid walk than CI's: N seeds per form (default 200, CI walks 24) of the in-process walk,
# each walk PELLAR_WALK_STEPS long (default 300, CI walks 100), and with --screen also N seeds of
# the real-screen walk on Rb-28S. A failure prints its seed and steps; PELLAR_WALK_SEED=S replays
# one seed. The walk's other variables pass through: PELLAR_WALK_PASTE=0 pastes no amounts,
# PELLAR_WALK_KNOWN_FAULTS=0 only notes the faults kept as known (failed on by default).
#   tests/forms/ui/grid-walk.sh [N] [forms, whole names, e.g. 'Rb28S|Bilans'] [--screen]
set -uo pipefail
cd "$(dirname "$0")/../../.."
BUILD_DIR="${PELLAR_BUILD_DIR:-build}"
seeds="${1:-200}"
forms="${2:-.*}"
status=0
for test in $("$BUILD_DIR/tests/forms/ui/tst_forms_ui" --gtest_list_tests --gtest_filter='*GridWalk*' |
              sed -n 's/^  \([A-Za-z0-9]*\)\/.*/\1/p'); do
    [[ "$test" =~ ^($forms)$ ]] || continue
    QT_QPA_PLATFORM=offscreen PELLAR_WALK_SEEDS="$seeds" PELLAR_WALK_STEPS="${PELLAR_WALK_STEPS:-300}" \
        "$BUILD_DIR/tests/forms/ui/tst_forms_ui" --gtest_filter="Sqlite/GridWalkTest.$test/*" --gtest_brief=1 || status=1
done
if [ "${3:-}" = "--screen" ]; then
    for ((s = 0; s < seeds; s++)); do
        PELLAR_SCREEN_WALK_SEED=$((2800 + s)) "$BUILD_DIR/tests/app/tst_app" \
            --gtest_filter='RealScreenGrids.Rb28SWalk' --gtest_brief=1 || status=1
    done
fi
exit $status
