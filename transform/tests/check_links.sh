#!/bin/sh
# Fails unless the library's dynamic section names liborlo_utils and no other library of the suite
# (nor PROJ, which only the tests and benchmarks use).
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$needed"
echo "$needed" | grep -qx 'liborlo_utils.so' || { echo "liborlo_utils.so is not needed"; exit 1; }
for lib in libXfm2 libdbcore3 libJQL3 libQRB libprojcore2 libspecbal libCorvel4 libRecipe libORLO_DLG \
           libCORVEL3 libORLO_ZEZ2 libcad libORLO_CODL2 liborlo_testing libproj; do
  if echo "$needed" | grep -q "^$lib"; then echo "unexpected suite library: $lib"; exit 1; fi
done
echo "ok"
