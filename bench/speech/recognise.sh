#!/bin/sh
# Word accuracy of the speech synthesizer as heard by a speech recogniser.
# Speaks the ten digits and twenty common words one at a time into WAV
# files (16 kHz, the recogniser's rate), runs Debian's pocketsphinx on each
# with a grammar restricted to those thirty words, and prints the words it
# got right. Needs the Debian packages pocketsphinx and pocketsphinx-en-us.
#
# Usage: bench/speech/recognise.sh [path to speech_speak] [extra speak options]
set -eu
speak="${1:-build/release/bench/speech/speech_speak}"
[ $# -gt 0 ] && shift
model=/usr/share/pocketsphinx/model/en-us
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
    "$speak" --rate 16000 --pad 300 "$@" "$work/$w.wav" "$w" > /dev/null
    heard=$(pocketsphinx_continuous -infile "$work/$w.wav" -hmm "$model/en-us" \
        -dict "$model/cmudict-en-us.dict" -jsgf "$work/words.jsgf" -logfn /dev/null 2>/dev/null | tr -d '\n' | sed 's/ *$//')
    total=$((total + 1))
    if [ "$heard" = "$w" ]; then right=$((right + 1)); mark=ok; else mark=MISS; fi
    printf "%-8s %-5s heard: %s\n" "$w" "$mark" "$heard"
done
echo "word accuracy: $right / $total ($((100 * right / total))%)"
