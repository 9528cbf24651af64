#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# New crashes are written to build-fuzz/artifacts/<target>/; copy a fixed one to fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
WORDVANE_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/install-deps.sh
seconds=${1:-60}
shift || true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DWORDVANE_FUZZ=ON -DWORDVANE_TESTS=OFF -DWORDVANE_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi
cmake --build build-fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")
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
