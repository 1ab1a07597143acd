#!/bin/sh
# Word accuracy of a speech synthesizer as heard by a speech recogniser.
# Speaks the ten digits and twenty common words one at a time into WAV
# files, brings each to 16 kHz mono and to the same loudness (an RMS of
# -20 dBFS over the word, silence at either end left out, then 300 ms of
# silence at both ends), runs Debian's pocketsphinx on each with a grammar
# restricted to those thirty words, and prints the words it got right.
# The loudness step matters: the recogniser drops words from speech much
# hotter than usual, which would measure the level rather than the voice.
# With `espeak-ng` in place of the program the same words go through Debian's
# espeak-ng, the anchor to read this synthesizer's figure against.
# Needs sox and the Debian packages pocketsphinx, pocketsphinx-en-us and
# (for the anchor) espeak-ng.
#
# Usage: bench/speech/recognise.sh [path to speech_speak | espeak-ng] [extra voice options]
set -eu
speak="${1:-build/bench/bench/speech/speech_speak}"
[ $# -gt 0 ] && shift
model=/usr/share/pocketsphinx/model/en-us
level=-20
words="zero one two three four five six seven eight nine yes no hello stop go left right up down on off start red green blue water house time good morning"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    echo "#JSGF V1.0;"
    echo "grammar words;"
    printf "public <word> = ( %s );\n" "$(echo $words | sed 's/ / | /g')"
} > "$work/words.jsgf"

right=0
total=0
for w in $words; do
    if [ "$speak" = espeak-ng ]; then
        espeak-ng "$@" -w "$work/raw.wav" "$w"
    else
        "$speak" --once --rate 16000 "$@" "$work/raw.wav" "$w"
    fi
    # -D: no dither, so that every run feeds the recogniser the same samples
    sox -D "$work/raw.wav" -r 16000 -c 1 -b 16 "$work/16k.wav"
    rms=$(sox "$work/16k.wav" -n silence 1 0.005 -60d reverse silence 1 0.005 -60d reverse stats 2>&1 |
        awk '/^RMS lev dB/ { print $4 }')
    gain=$(awk -v t="$level" -v r="$rms" 'BEGIN { printf "%.2f", t - r }')
    note=""
    if sox -D "$work/16k.wav" "$work/$w.wav" gain "$gain" pad 0.3 0.3 2>&1 | grep -q clipped; then note=" (clipped)"; fi
    heard=$(pocketsphinx_continuous -infile "$work/$w.wav" -hmm "$model/en-us" \
        -dict "$model/cmudict-en-us.dict" -jsgf "$work/words.jsgf" -logfn /dev/null 2>/dev/null | tr -d '\n' | sed 's/ *$//')
    total=$((total + 1))
    if [ "$heard" = "$w" ]; then right=$((right + 1)); mark=ok; else mark=MISS; fi
    printf "%-8s %-5s gain %6s dB  heard: %s%s\n" "$w" "$mark" "$gain" "$heard" "$note"
done
echo "word accuracy ($(basename "$speak"), $level dBFS RMS): $right / $total ($((100 * right / total))%)"
