#!/usr/bin/env bash
# Builds the libFuzzer targets (and a sanitizer orvane20 for the seeds) in
# their own folder, apart from the main build: fuzz/build.sh [BUILD_DIR].
# Installs clang and libFuzzer's runtime with apt-get when they are missing
# and this runs as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
jobs=$(nproc 2>/dev/null || echo 2)

fuzzer_works() {
  local tmp
  tmp=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$tmp/t.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$tmp/t.cpp" -o "$tmp/t" >/dev/null 2>&1
  local rc=$?
  rm -rf "$tmp"
  return $rc
}

if ! command -v clang++ >/dev/null 2>&1 || ! fuzzer_works; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing clang and libFuzzer (clang, libclang-rt-dev)"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null 2>&1 || true
    apt-get install -y -qq clang libclang-rt-dev >/dev/null ||
      apt-get install -y -qq clang-14 libclang-rt-14-dev >/dev/null
  fi
  fuzzer_works || { echo "fuzz: clang++ -fsanitize=fuzzer does not work; install clang and libclang-rt-dev" >&2; exit 1; }
fi
command -v cmake >/dev/null 2>&1 || { echo "fuzz: cmake is missing" >&2; exit 1; }

gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/fuzz" -B "$build" "${gen[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$jobs"
