#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, then runs each for SECONDS (default 20) from seed corpora of data/ and the test fixtures.
# Fails on any crash, leak, sanitizer report or timeout; the input that caused it is left in
# build-fuzz/artifacts/TARGET/. Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
build=$root/build-fuzz

packages=(clang libclang-rt-dev cmake ninja-build pkg-config nettle-dev qt6-base-dev xxd)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMO_BUILD_FUZZ=ON -DVELMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target velmo_fuzz -j"$(nproc)"

# Seeds: files as they are, and the hexadecimal fixtures ("#" comments) as the bytes they stand for.
seed() { # target file...
  local dir=$build/seeds/$1
  shift
  mkdir -p "$dir"
  for f in "$@"; do
    [ -f "$f" ] || continue
    if [[ $f == *.hex ]]; then
      sed 's/#.*//' "$f" | xxd -r -p >"$dir/$(basename "$f" .hex)"
    else
      cp "$f" "$dir/"
    fi
  done
}
rm -rf "$build/seeds"
seed fuzz_terminal "$root"/data/samples/* "$root"/tests/tools/fixtures/replay/*
seed fuzz_options "$root"/tests/sites/fixtures/options_*.hex
seed fuzz_site_settings "$root"/tests/sites/fixtures/site_*.hex "$root"/tests/term/fixtures/*.hex
seed fuzz_site_tree "$root"/data/BBSList "$root"/tests/sites/fixtures/tree_*
seed fuzz_keymap "$root"/data/keyboard/* "$root"/tests/sites/fixtures/keymap_*
seed fuzz_site_extras "$root"/tests/sites/fixtures/tree_*
seed fuzz_ui_file "$root"/data/UI "$root"/tests/sites/fixtures/ui_*
seed fuzz_bitmaps "$root"/data/*.bmp
seed fuzz_codec "$root"/data/samples/* "$root"/data/BBSList "$root"/tests/sites/fixtures/tree_*

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/fuzz/fuzz_*; do [ -f "$t" ] && [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
failed=()
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  artifacts=$build/artifacts/$t
  mkdir -p "$corpus" "$artifacts" "$build/seeds/$t"
  echo "fuzz: $t for ${seconds}s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$build/seeds/$t" \
    >"$build/$t.log" 2>&1; then
    echo "fuzz: $t FAILED (see $build/$t.log and $artifacts/)"
    tail -n 40 "$build/$t.log"
    failed+=("$t")
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/$t.log" | tr '\n' ' '
    echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures in ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a finding"
