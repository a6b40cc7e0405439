#!/usr/bin/env bash
# Installs what the build and the tests need, on Debian 12. Safe to run again: it only
# installs what is missing, and says nothing when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake pkg-config
  libpcre2-dev libicu-dev nlohmann-json3-dev libzip-dev libbrotli-dev libssl-dev zlib1g-dev
  libdeflate-dev
  libsimdjson-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # tests and benchmarks
  googletest libgtest-dev python3 xvfb xauth webkit2gtk-driver
  python3-selenium
  clang-16 libclang-rt-16-dev  # the decoder's fuzz target (std::expected needs clang 16)
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo -n)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq </dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi

# The page's modules, pinned by the lock file; reinstalled only when the lock changes.
if [ -f web/package-lock.json ]; then
  stamp=web/node_modules/.bootstrap-lock
  if [ ! -f "$stamp" ] || ! cmp -s web/package-lock.json "$stamp"; then
    echo "bootstrap: npm ci in web/"
    (cd web && npm ci --no-audit --no-fund --loglevel=error </dev/null)
    cp web/package-lock.json "$stamp"
  fi
fi
