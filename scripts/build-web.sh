#!/bin/sh
# Builds the browser playground into build/web: the WebAssembly module (preset
# `wasm`) and the bundle. It installs nothing: scripts/setup.sh brings the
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
node web/build.mjs build/web

if [ "${1-}" = "--serve" ]; then
  echo "http://127.0.0.1:8000/" >&2
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build/web
fi
