#!/bin/sh
# Usage: check_links.sh LIBRARY [ALLOWED...]
# The layering check of one suite library, in any build type:
# - every suite library that LIBRARY's dynamic section names (its NEEDED entries built into the same
#   folder) is among ALLOWED, given as target names ("orlo_utils" for liborlo_utils.so);
# - every suite library whose functions or data LIBRARY uses is named: a symbol left undefined in
#   LIBRARY and defined by a suite library it does not name would only resolve through some other
#   library's links (or not at all);
# - PROJ is never named: only the tests and benchmarks use it.
# An allowed library that LIBRARY does not use may be missing: the linker drops it (--as-needed) in
# optimised builds, where inlining can leave nothing of it in use.
# A folder on LD_LIBRARY_PATH that holds a library of LIBRARY's file name (another build of it, as the
# test command makes of some libraries) gives the one that programs load, and so the one checked; the
# suite's other libraries are still those beside LIBRARY.
set -eu
library=$1
shift
[ -f "$library" ] || { echo "$library is not built"; exit 1; }
folder=$(dirname "$library")
self=$(basename "$library")
search=${LD_LIBRARY_PATH:-}
while [ -n "$search" ]; do
  dir=${search%%:*}
  [ "$dir" = "$search" ] && search= || search=${search#*:}
  if [ -n "$dir" ] && [ -f "$dir/$self" ]; then
    library=$dir/$self
    echo "checking $library"
    break
  fi
done
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$self needs: $(echo $needed)"

status=0
if echo "$needed" | grep -q '^libproj\.'; then
  echo "PROJ is needed; only tests and benchmarks may use it"
  status=1
fi

allowed=$(printf '%s\n' "$@" | sort -u | sed '/^$/d')
undefined=$(mktemp)
provided=$(mktemp)
trap 'rm -f "$undefined" "$provided"' EXIT
nm -D --undefined-only "$library" | awk '{print $NF}' | sort -u > "$undefined"

# The suite's libraries all land in one folder, so a library found beside this one is the suite's.
for file in "$folder"/lib*.so; do
  entry=$(basename "$file")
  [ "$entry" = "$self" ] && continue
  name=${entry#lib}
  name=${name%%.so*}
  if echo "$needed" | grep -qx "$entry"; then
    echo "$allowed" | grep -qx "$name" || { echo "unexpected suite library: $name"; status=1; }
    continue
  fi
  # Strong definitions only: inline functions and template instances (weak, vague linkage) are
  # defined wherever they are used and say nothing about who provides them.
  nm -D --defined-only "$file" | awk '$2 !~ /^[WwVvu]$/ {print $NF}' | sort -u > "$provided"
  used=$(comm -12 "$undefined" "$provided" | head -3)
  if [ -n "$used" ]; then
    echo "uses $name without naming it:" $used
    status=1
  fi
done
[ $status -eq 0 ] && echo "ok"
exit $status
