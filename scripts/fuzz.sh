#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang 14 and runs each for a bounded time.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#   bash scripts/fuzz.sh --build-only     (builds every target and runs none; the test run does this)
# New crashes are written to build-fuzz/artifacts/<target>/; copy a fixed one to fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_only=false
if [ "${1:-}" = "--build-only" ]; then
  build_only=true
  shift
fi
seconds=${1:-60}
shift || true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DWORDVANE_FUZZ=ON -DWORDVANE_TESTS=OFF -DWORDVANE_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi
cmake --build build-fuzz -j "${WORDVANE_JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${targets[@]}")
if $build_only; then
  exit 0
fi
status=0
for name in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzzing $name for ${seconds}s"
  if ! build-fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts" "$corpus" >"build-fuzz/$name.log" 2>&1; then
    echo "!! $name found a problem; see build-fuzz/$name.log and $artifacts" >&2
    status=1
  else
    tail -n 1 "build-fuzz/$name.log"
  fi
done
exit $status
