#!/usr/bin/env bash
# Builds and runs every test: a warnings-as-errors build, an AddressSanitizer
# + UndefinedBehaviorSanitizer build, then a ThreadSanitizer build (clang) of
# the test programs that run the plug-in on two threads at once.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVA_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVA_SANITIZE=ON -DKELVA_BENCH=OFF -DKELVA_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVA_TSAN=ON -DKELVA_BENCH=OFF -DKELVA_WERROR=ON
cmake --build build-tsan -j "$jobs"
# A reported race fails the test that ran into it.
TSAN_OPTIONS=exitcode=66:second_deadlock_stack=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs"
