#!/bin/sh
# Builds the browser playground into build/web: the WebAssembly module (preset
# `wasm`), the npm packages from the committed lock file, and the bundle.
# With --serve, then serves the folder on http://127.0.0.1:8000/ (Ctrl+C ends).
# Usage: scripts/build-web.sh [--serve]
set -eu
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset wasm >/dev/null
cmake --build --preset wasm
# npm ci only when the lock file changed since the last install.
if [ ! -f web/node_modules/.package-lock.json ] ||
   [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
node web/build.mjs build/web

if [ "${1-}" = "--serve" ]; then
  echo "http://127.0.0.1:8000/" >&2
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build/web
fi
