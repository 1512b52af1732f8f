# Sourced by the build scripts. The ccache settings are those of the presets (CMakePresets.json, the
# "base" preset's environment), which a plain `cmake --preset` / `cmake --build --preset` applies by
# itself: the cache lives outside the clone and ignores the clone's folder, so one clone's build warms
# another's. They are exported here too, with the same values, for commands the scripts run outside a
# preset.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_DIR=${HOME:-/root}/.cache/ccache
export CCACHE_BASEDIR=$root
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=5G
jobs=$(nproc)
cd "$root"
