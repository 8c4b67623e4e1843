#!/bin/sh
# Builds the browser playground into build/web: the WebAssembly module (preset
# `wasm`), the bundle, and the shipped exercises' public bundles (written by
# the native trevalo-ukol of preset `dev`, built here if need be). It installs nothing: scripts/setup.sh brings the
# compilers and the npm packages first.
# With --serve, then serves the folder on http://127.0.0.1:8000/ (Ctrl+C ends).
# Usage: scripts/build-web.sh [--serve]
set -eu
cd "$(dirname "$0")/.."

if [ ! -f web/node_modules/.package-lock.json ] ||
   [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  echo "build-web.sh: the npm packages are missing or older than web/package-lock.json; run scripts/setup.sh first" >&2
  exit 1
fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm
[ -f build/dev/CMakeCache.txt ] || cmake --preset dev >/dev/null
cmake --build --preset dev --target trevalo-ukol
node web/build.mjs build/web

if [ "${1-}" = "--serve" ]; then
  echo "http://127.0.0.1:8000/" >&2
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build/web
fi
