#!/bin/sh
# Usage: check_links.sh LIBRARY [EXPECTED...]
# Fails unless the libraries of the suite that LIBRARY's dynamic section names (its NEEDED entries that
# are built into the same folder as LIBRARY) are exactly EXPECTED, given as target names ("orlo_utils"
# for liborlo_utils.so). PROJ never appears: only the tests and benchmarks use it.
set -eu
library=$1
shift
folder=$(dirname "$library")
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$(basename "$library") needs: $(echo $needed)"

status=0
if echo "$needed" | grep -q '^libproj\.'; then
  echo "PROJ is needed; only tests and benchmarks may use it"
  status=1
fi

# The suite's libraries all land in one folder, so a needed library found beside this one is the suite's.
found=
for entry in $needed; do
  [ -e "$folder/$entry" ] || continue
  name=${entry#lib}
  found="$found ${name%%.so*}"
done
found=$(printf '%s\n' $found | sort -u | sed '/^$/d')
expected=$(printf '%s\n' "$@" | sort -u | sed '/^$/d')

for name in $found; do
  echo "$expected" | grep -qx "$name" || { echo "unexpected suite library: $name"; status=1; }
done
for name in $expected; do
  echo "$found" | grep -qx "$name" || { echo "expected suite library not needed: $name"; status=1; }
done
[ $status -eq 0 ] && echo "ok"
exit $status
