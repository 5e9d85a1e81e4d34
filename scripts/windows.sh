#!/usr/bin/env bash
# Cross-compiles both programs for Windows (mingw-w64), warnings as errors, in build/windows, and
# packs what a Windows user needs into build/windows/organya-chain-<version>-windows.zip: the two
# programs (statically linked: no DLL beside them), the README as a text file with CR LF line
# ends that Notepad shows properly, and the examples.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
      -DORG_WERROR=ON -DORG_TESTS=OFF -DORG_BENCH=OFF >/dev/null
cmake --build build/windows --target Tonepress Scorewright
echo "windows: built $(cd build/windows && ls compiler/Tonepress.exe converter/Scorewright.exe | tr '\n' ' ')"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
name=organya-chain-$version-windows
stage=build/windows/zip/$name
rm -rf build/windows/zip "build/windows/$name.zip"
mkdir -p "$stage/examples"
# Without their symbols the programs are a fraction of the size; they run the same.
for exe in converter/Scorewright.exe compiler/Tonepress.exe; do
    x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "build/windows/$exe"
done
# A byte order mark tells every Notepad that the text is UTF-8; CR LF ends each line.
{ printf '\xEF\xBB\xBF'; sed 's/\r*$/\r/' README.md; } >"$stage/README.txt"
cp examples/tune.mid examples/tune.song examples/tune.txt "$stage/examples/"
(cd build/windows/zip && cmake -E tar cf "../$name.zip" --format=zip "$name")
echo "windows: packed build/windows/$name.zip"
