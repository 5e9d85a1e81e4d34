#!/usr/bin/env bash
# Cross-compiles both programs for Windows (mingw-w64), warnings as errors, in build/windows.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
      -DORG_WERROR=ON -DORG_TESTS=OFF -DORG_BENCH=OFF >/dev/null
cmake --build build/windows --target Tonepress Scorewright
echo "windows: built $(cd build/windows && ls compiler/Tonepress.exe converter/Scorewright.exe | tr '\n' ' ')"
