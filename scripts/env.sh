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

# private_tmp NAME: the calling command runs in a temporary folder of its own, made in $TMPDIR (else /tmp)
# as NAME.XXXXXX and removed when the command exits: the tests, the compilers and the programs they start
# put their temporary files there (TMPDIR), and Qt its runtime folder (XDG_RUNTIME_DIR, which it would
# otherwise make in the temporary folder and leave). The shared temporary folder is left to the other
# programs of the machine, whose files are none of the command's business, and nothing the command's
# programs leave in its own folder outlives it. The folder can be traversed, not listed, by others, so that a program
# run as an ordinary user can work in a folder of its own inside it. Sets private_tmp to the folder.
private_tmp() {
  private_tmp=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$private_tmp"' EXIT
  mkdir -m 0711 "$private_tmp/tmp"
  mkdir -m 0700 "$private_tmp/runtime"
  chmod 0711 "$private_tmp"
  export TMPDIR=$private_tmp/tmp XDG_RUNTIME_DIR=$private_tmp/runtime
}
