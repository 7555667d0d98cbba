# Sourced by the build scripts before they configure a build folder: compiles through ccache when
# it is installed (the installer adds it), so a second build of the same sources, in this clone or
# in another one on the same machine, takes its objects from the cache. Paths under the clone are
# hashed relative to it. SNAPQUIL_CCACHE=0 turns the cache off.
#   needs: top (the clone's top folder)
if [ "${SNAPQUIL_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=true
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
fi
