#!/bin/bash
# Makes Gorvelle's seven sound effects (16-bit mono PCM WAV, 22050 Hz) beside this script:
# synthesised with sox, voices spoken by espeak-ng and reshaped with sox. Every sound is
# brought to the same loudness (RMS level) with its peak kept below full scale, so none clips.
# Needs the Debian packages sox and espeak-ng. Usage: make_sounds.sh [OUTPUT_DIR]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here}"
for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make_sounds: '$tool' is needed (Debian package $tool)" >&2; exit 1; }
done
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rate=22050
target_rms=-17   # dBFS: the common loudness of all sounds
peak_limit=-1.0  # dBFS: no sample goes above this
# -R: sox's noise and dither draws repeat from run to run, so rebuilds give the same files
sx() { sox -R -V1 "$@"; }
# Intermediate files are 32-bit float, so no step clips or adds quantisation noise.
gen() { local o="$1"; shift; sx -n -r "$rate" -c 1 -e floating-point -b 32 "$o" "$@"; }
fx() { local i="$1" o="$2"; shift 2; sx "$i" -e floating-point -b 32 "$o" "$@"; }
mix() { local a="$1" b="$2" o="$3"; shift 3; sx -m "$a" "$b" -e floating-point -b 32 "$o" "$@"; }
join() { local a="$1" b="$2" o="$3"; shift 3; sx "$a" "$b" -e floating-point -b 32 "$o" "$@"; }
speak() { espeak-ng "$@"; }

# finish NAME IN: trims silence at both ends, sets the loudness, writes NAME.wav
finish() {
  local name="$1" in="$2" trimmed="$work/$1.trim.wav"
  sx "$in" -r "$rate" -c 1 -e floating-point -b 32 "$trimmed" \
    silence 1 0.005 0.3% reverse silence 1 0.005 0.3% reverse
  local rms pk gain
  rms=$(sx "$trimmed" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
  pk=$(sx "$trimmed" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')
  gain=$(awk -v r="$rms" -v p="$pk" -v t="$target_rms" -v l="$peak_limit" \
    'BEGIN { g = t - r; if (p + g > l) g = l - p; printf "%.2f", g }')
  sx "$trimmed" -b 16 "$out/$name.wav" gain "$gain" fade t 0.003 -0 0.01
  printf '%-10s %5.2f s  rms %6s dB  peak %6s dB  (gain %s dB)\n' "$name.wav" \
    "$(soxi -D "$out/$name.wav")" \
    "$(sx "$out/$name.wav" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')" \
    "$(sx "$out/$name.wav" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')" "$gain"
}

# bump: a coat stand hits a wall. A low thump falling in pitch with a short knock of noise.
gen "$work/bump_tone.wav" synth 0.16 sine 170:55 fade q 0.002 0.16 0.13
gen "$work/bump_knock.wav" synth 0.035 brownnoise lowpass 1200 fade q 0.001 0.035 0.03 pad 0 0.125
mix "$work/bump_tone.wav" "$work/bump_knock.wav" "$work/bump.wav" compand 0.002,0.08 -60,-60,-20,-8,0,-4
finish bump "$work/bump.wav"

# coat: the coat is found. Two quick rustles of cloth (band-passed noise that flutters).
gen "$work/rustle1.wav" synth 0.22 pinknoise sinc 1200-6000 tremolo 23 70 fade h 0.04 0.22 0.1
gen "$work/rustle2.wav" synth 0.3 pinknoise sinc 900-5000 tremolo 17 60 fade h 0.03 0.3 0.18
join "$work/rustle1.wav" "$work/rustle2.wav" "$work/coat.wav" highpass 500
finish coat "$work/coat.wav"

# scream: the player is hit. A high voice shouting "Aaah!", shaken and falling in pitch.
speak -v en+f4 -p 99 -s 90 -w "$work/scream_voice.wav" "Aaah!"
fx "$work/scream_voice.wav" "$work/scream.wav" gain -10 pitch 700 tempo 0.8 \
  bend 0.3,-900,0.5 tremolo 9 35 overdrive 4 highpass 200 lowpass 8000
finish scream "$work/scream.wav"

# mmmmm: a snack is eaten. A pleased hum with closed mouth that rises and falls.
gen "$work/mmmmm.wav" synth 0.85 sawtooth 190 \
  bend 0.05,300,0.25 0.35,-500,0.4 lowpass 1000 lowpass 1000 equalizer 260 1q +6 \
  tremolo 6 12 fade h 0.08 0.85 0.25
finish mmmmm "$work/mmmmm.wav"

# burp: a coat stand or the storm cloud is eaten. A low rattling tone that sinks.
gen "$work/burp.wav" synth 0.5 sawtooth 92:68 tremolo 27 85 lowpass 900 \
  equalizer 180 2q +6 overdrive 12 lowpass 1500 fade q 0.02 0.5 0.22
finish burp "$work/burp.wav"

# heehee: the boots are picked up. A quick high giggle.
speak -v en+f2 -p 95 -s 180 -w "$work/heehee_voice.wav" "hee hee hee!"
fx "$work/heehee_voice.wav" "$work/heehee.wav" gain -10 pitch 400 tremolo 14 30 \
  highpass 250 lowpass 7000
finish heehee "$work/heehee.wav"

# umbrella: an umbrella is picked up. A rising whoosh as it opens, then a soft snap.
gen "$work/whoosh.wav" synth 0.3 pinknoise sinc 400-1400 bend 0,1500,0.28 \
  fade p 0.22 0.3 0.04
gen "$work/snap.wav" synth 0.07 sine 520:160 fade q 0.001 0.07 0.06
gen "$work/snapnoise.wav" synth 0.02 whitenoise highpass 1500 fade q 0.001 0.02 0.015 pad 0 0.05
mix "$work/snap.wav" "$work/snapnoise.wav" "$work/snapmix.wav"
join "$work/whoosh.wav" "$work/snapmix.wav" "$work/umbrella.wav"
finish umbrella "$work/umbrella.wav"
