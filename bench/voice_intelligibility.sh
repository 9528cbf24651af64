#!/usr/bin/env bash
# How well a speech recogniser understands each voice the course builder can speak with: builds
# the demo course, speaks an even sample of its phrases with every voice (shaped as the builder
# shapes them), runs pocketsphinx with its general US English model over each, and counts the
# phrases of which every word was recognised. Not a test: the figure guides the choice of the
# default voice (course/speech_synth.cpp) and the silences kept around a voice
# (course/voice_shaping.h); the README quotes it.
#   bash bench/voice_intelligibility.sh [SAMPLE_SIZE] [VOICE...]
set -euo pipefail
cd "$(dirname "$0")/.."
sample_size=${1:-1500}
shift || true
voices=("$@")
if [ ${#voices[@]} -eq 0 ]; then
  voices=(flite:rms flite:slt flite:awb flite:kal16 espeak-ng:en)
fi

bash scripts/install-deps.sh
WORDVANE_EXTRA_PACKAGES="pocketsphinx pocketsphinx-en-us sox" bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWORDVANE_BENCH=ON -DWORDVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target wordvane-course voice_sample >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bin/wordvane-course --data "$work/course" --no-translator >/dev/null 2>&1
# Two samples, as level and phrase, tab-separated: every phrase of the first 12 levels (what
# every learner meets first), and an even sample of SAMPLE_SIZE phrases over all levels.
awk -F'\t' -v n="$sample_size" 'NR == FNR { total++; next }
  $1 < 12 { print "first\t" $3 }
  { if (int((FNR - 1) * n / total) != int(FNR * n / total)) print "all\t" $3 }' \
  "$work/course/course-listing.tsv" "$work/course/course-listing.tsv" >"$work/sample.tsv"
cut -f2 "$work/sample.tsv" >"$work/phrases.txt"
echo "phrases: $(grep -c '^first' "$work/sample.tsv") of levels 1-12, $(grep -c '^all' "$work/sample.tsv") of all $(wc -l <"$work/course/course-listing.tsv") evenly"

for voice in "${voices[@]}"; do
  dir="$work/voices/${voice//[:\/]/_}"
  mkdir -p "$dir"
  build-bench/bin/voice_sample --voice "$voice" --out "$dir" <"$work/phrases.txt"
  # The model hears 16 kHz.
  find "$dir" -name '*.wav' -print0 | xargs -0 -P "$(nproc)" -I{} sh -c '
    rate=$(soxi -r "$1")
    if [ "$rate" != 16000 ]; then sox "$1" -r 16000 "$1.16k.wav" && mv "$1.16k.wav" "$1"; fi
    pocketsphinx_continuous -infile "$1" -logfn /dev/null >"${1%.wav}.txt" 2>/dev/null' _ {}
  python3 - "$work/sample.tsv" "$dir" "$voice" <<'PY'
import os, re, sys
sample, folder, voice = sys.argv[1], sys.argv[2], sys.argv[3]
rows = [line.rstrip("\n").split("\t") for line in open(sample, encoding="utf-8")]
def words(text):
    return re.findall(r"[a-z']+", text.lower())
heard = {"first": [0, 0], "all": [0, 0]}
for index, (band, phrase) in enumerate(rows):
    with open(os.path.join(folder, f"{index}.txt"), encoding="utf-8") as f:
        hypothesis = set(words(f.read()))
    heard[band][0] += all(word in hypothesis for word in words(phrase))
    heard[band][1] += 1
f, a = heard["first"], heard["all"]
print(f"{voice:14} levels 1-12: {f[0]:3} of {f[1]} ({100 * f[0] / f[1]:.0f} %); all levels: {a[0]:3} of {a[1]} ({100 * a[0] / a[1]:.0f} %)")
PY
done
