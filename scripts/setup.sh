#!/usr/bin/env bash
# Installs the Debian packages that a fresh machine lacks: those that build the programs, or with
# --tests also those that build and run every test (GoogleTest, clang for the sanitizers and the
# fuzzers, mingw-w64 for the Windows build, Wine to run it, and a virtual display with a key
# sender for its console window; Debian puts Wine's program in /usr/lib/wine, outside the PATH,
# where scripts/wine-test.sh looks for it).
set -euo pipefail
packages=(cmake ninja-build g++)
if [ "${1:-}" = "--tests" ]; then
    packages+=(g++-mingw-w64-x86-64-posix wine64 xvfb xdotool clang libclang-rt-14-dev libgtest-dev python3)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
