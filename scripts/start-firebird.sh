#!/usr/bin/env bash
# Starts the local Firebird server on 127.0.0.1 for the tests and prints the settings they read.
# Usage: source <(scripts/start-firebird.sh)   or   eval "$(scripts/start-firebird.sh)"
set -euo pipefail

FB_DIR=/var/tmp/pellar-fb
pw_file=/etc/firebird/3.0/SYSDBA.password
password="${PELLAR_FB_PASSWORD:-masterkey}"
if [ -r "$pw_file" ]; then
    # An earlier install may have chosen its own password.
    stored=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pw_file" | head -n1)
    [ -n "$stored" ] && password="$stored"
fi

if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    /etc/init.d/firebird3.0 start >&2 || service firebird3.0 start >&2
    for _ in $(seq 1 50); do
        (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
        sleep 0.2
    done
fi
install -d -o firebird -g firebird "$FB_DIR"

echo "export PELLAR_TEST_FB_HOST=127.0.0.1"
echo "export PELLAR_TEST_FB_DIR=$FB_DIR"
echo "export PELLAR_TEST_FB_USER=SYSDBA"
echo "export PELLAR_TEST_FB_PASSWORD='$password'"
