#!/usr/bin/env bash
# Installs the Debian packages Hoplark needs to build, test and run. Only what is missing is installed;
# as a normal user the install goes through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libopenal-dev
  libfontconfig-dev fonts-dejavu-core fonts-noto-cjk
  nlohmann-json3-dev libspdlog-dev libcli11-dev libssl-dev libsodium-dev
  libcpp-httplib-dev libboost-dev libsqlite3-dev sqlite3 libpqxx-dev postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth curl ca-certificates desktop-file-utils appstream python3
  chromium libpng-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
