#!/bin/sh
# Usage: check_links.sh [--windowless] LIBRARY [ALLOWED...]
# The layering check of one suite library, in any build type:
# - every suite library that LIBRARY's dynamic section names (its NEEDED entries built into the same
#   folder) is among ALLOWED, given as target names ("orlo_utils" for liborlo_utils.so);
# - every suite library whose functions or data LIBRARY uses is named: a symbol left undefined in
#   LIBRARY and defined by a suite library it does not name would only resolve through some other
#   library's links (or not at all);
# - PROJ is never named: only the tests and benchmarks use it;
# - with --windowless, Qt's widgets are not loaded, by LIBRARY or by any library it loads (ldd).
# An allowed library that LIBRARY does not use may be missing: the linker drops it (--as-needed) in
# optimised builds, where inlining can leave nothing of it in use.
# A folder on LD_LIBRARY_PATH that holds a library of LIBRARY's file name (another build of it, as the
# test command makes of some libraries) gives the one that programs load, and so the one checked; the
# suite's other libraries are still those beside LIBRARY.
set -eu
# One byte order for every sorted list, those kept from other runs included (see below).
export LC_ALL=C
windowless=
if [ "${1:-}" = --windowless ]; then
  windowless=1
  shift
fi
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
if [ -n "$windowless" ]; then
  loaded=$(ldd "$library")
  if echo "$loaded" | grep -q 'libQt6Widgets\.'; then
    echo "loads libQt6Widgets, through: $(echo "$needed" | tr '\n' ' ')"
    status=1
  fi
fi
if echo "$needed" | grep -q '^libproj\.'; then
  echo "PROJ is needed; only tests and benchmarks may use it"
  status=1
fi

allowed=$(printf '%s\n' "$@" | sort -u | sed '/^$/d')
undefined=$(mktemp)
part=
trap 'rm -f "$undefined" ${part:+"$part" "$part.sorted"}' EXIT
nm -D --undefined-only "$library" | awk '{print $NF}' | sort -u > "$undefined"

# What a suite library defines is read once per build of it, not once per library that checks against
# it: the list is kept in the folder's .defined-symbols/, named after the library's file name, inode,
# size and time of change (a relinked library gets a new list). The tests run side by side: each list
# is written under a name of its own and then renamed into place, so that none is read half written.
lists=$folder/.defined-symbols
mkdir -p "$lists"
provided_list() {
  file=$1
  list=$lists/${file##*/}@$(stat -L -c '%i-%s-%.9Y' "$file")
  [ -f "$list" ] && return 0
  part=$(mktemp "$lists/.part.XXXXXX")
  # Strong definitions only: inline functions and template instances (weak, vague linkage) are
  # defined wherever they are used and say nothing about who provides them.
  if nm -D --defined-only "$file" > "$part"; then
    awk '$2 !~ /^[WwVvu]$/ {print $NF}' "$part" | sort -u > "$part.sorted"
    mv -f "$part.sorted" "$list"
    # The lists of earlier builds of this library go.
    for old in "$lists/${file##*/}@"*; do
      [ "$old" = "$list" ] || rm -f "$old"
    done
    rm -f "$part"
    part=
  else
    # A library nm cannot read is not remembered: what it gave serves this check only.
    awk '$2 !~ /^[WwVvu]$/ {print $NF}' "$part" | sort -u > "$part.sorted"
    list=$part.sorted
  fi
}

# The suite's libraries all land in one folder, so a library found beside this one is the suite's.
# (Whole lines are matched in the shell itself: this loop runs for every library of the folder.)
nl='
'
for file in "$folder"/lib*.so; do
  entry=${file##*/}
  [ "$entry" = "$self" ] && continue
  name=${entry#lib}
  name=${name%%.so*}
  case "$nl$needed$nl" in
    *"$nl$entry$nl"*)
      case "$nl$allowed$nl" in
        *"$nl$name$nl"*) ;;
        *) echo "unexpected suite library: $name"; status=1 ;;
      esac
      continue ;;
  esac
  provided_list "$file"
  used=$(comm -12 "$undefined" "$list" | head -3)
  [ -z "$part" ] || { rm -f "$part" "$part.sorted"; part=; }
  if [ -n "$used" ]; then
    echo "uses $name without naming it:" $used
    status=1
  fi
done
[ $status -eq 0 ] && echo "ok"
exit $status
