#!/bin/sh
# Fails when a C++ file of the tree differs from what clang-format-19 makes of
# it with the project's .clang-format. `scripts/check-format.sh --fix`
# formats them in place instead.
set -eu
cd "$(dirname "$0")/.."
format=clang-format-19
files=$(git ls-files '*.cpp' '*.hpp' '*.h' | grep -v '^library/src/unicode_tables.hpp$')
if [ "${1:-}" = "--fix" ]; then
  # shellcheck disable=SC2086
  $format -i $files
else
  # shellcheck disable=SC2086
  $format --dry-run --Werror $files
fi
