#!/bin/sh
# Installs the Debian packages the build needs, if any is missing, and the
# playground's npm packages from the committed lock file, if not installed yet.
# Usage: scripts/setup.sh [extra-package ...]
# The browser playground adds clang-19 with the wasm32 libraries, Chromium for
# its tests, and node with npm (unless a node with npm is installed already).
set -eu
cd "$(dirname "$0")/.."

# npm ci only when the lock file changed since the last install.
install_npm_packages() {
  if [ ! -f web/node_modules/.package-lock.json ] ||
     [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# nlohmann-json3-dev builds the language server; neovim and emacs-nox with elpa-eglot (built
# into Emacs from 29 on) are the real clients its tests drive;
# lintian checks the Debian package (man-db's lexgrog checks what whatis reads of the manual pages);
# libtomlplusplus-dev reads exercise files; python3-jsonschema checks the grading reports;
# podman builds the PrairieLearn grader image (FROM scratch: nothing is pulled);
# clang-format-19 checks that the C++ sources keep the project's format.
packages="g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libicu-dev pkg-config python3
  nlohmann-json3-dev neovim emacs-nox lintian man-db libtomlplusplus-dev python3-jsonschema podman clang-format-19"
web="clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32 chromium"
packages="$packages $web $*"
# Eglot is a package of its own only before Emacs 29.
if ! apt-cache show emacs-nox 2>/dev/null | grep -q '^Version: 1:\(29\|[3-9][0-9]\)'; then
  packages="$packages elpa-eglot"
fi
command -v npm >/dev/null 2>&1 || packages="$packages nodejs npm"
missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
if [ -n "$missing" ]; then
  echo "installing:$missing" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq $missing >/dev/null
fi
install_npm_packages
