#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and their peers need.
# Idempotent and non-interactive; run as root on Debian 12.
set -euo pipefail

BUILD_PKGS=(cmake ninja-build g++ dpkg-dev pkg-config libgtest-dev libgmock-dev libbenchmark-dev firebird-dev
    qt6-base-dev qt6-base-private-dev libqt6sql6-sqlite libqt6sql6-ibase qt6-translations-l10n
    fonts-dejavu-core libzip-dev libcurl4-openssl-dev libxlsxwriter-dev lld)
TEST_PKGS=(firebird3.0-server zip unzip python3-dbfread python3-dbf python3-aiosmtpd
    xvfb xauth xdotool xclip imagemagick poppler-utils openssl libreoffice-calc-nogui
    lintian desktop-file-utils)

missing=()
for p in "${BUILD_PKGS[@]}" "${TEST_PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Brakuje pakietów: ${missing[*]} (uruchom jako root)" >&2
    exit 1
fi

# The server's SYSDBA password must be known before the package configures itself.
FB_PASSWORD="${PELLAR_FB_PASSWORD:-masterkey}"
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${FB_PASSWORD}" | debconf-set-selections

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
