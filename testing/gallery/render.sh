#!/bin/sh
# Usage: render.sh GALLERY FOLDER SCALE
# One run of the gallery program at SCALE (1 or 2) into FOLDER/out, for the gallery's tests to check:
# what the program printed goes to FOLDER/output@<SCALE>x.txt, after "FAILED:" when it exited with a
# failure (the tests name the faults). The two scales may render side by side into the same FOLDER.
# The windows open the sample project, whose containers make their work folders under the temporary
# folder, and the web engine makes itself a runtime folder: both are this run's own, and go after it.
set -eu
gallery=$1 folder=$2 scale=$3
output=$folder/output@${scale}x.txt
work=$folder/work@${scale}x
rm -rf "$work" "$output"
mkdir -p "$folder/out"
rm -f "$folder/out"/*@"${scale}"x.png
mkdir -p "$work/tmp"
mkdir -m 700 "$work/runtime"
if text=$(TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime "$gallery" "$folder/out" "$scale" 2>&1); then
  printf '%s\n' "$text" > "$output.part"
else
  printf 'FAILED:%s\n' "$text" > "$output.part"
fi
mv -f "$output.part" "$output"
rm -rf "$work"
cat "$output"
