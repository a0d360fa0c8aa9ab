#!/bin/sh
# Installs the Debian package into a fresh Debian 12 system tree and uses it there as a new
# user would: a first program compiled and run headless by kxc, an example played, a C module
# built with kxcc, a stand-alone made by kxc --exe run from another folder, and gorvelle --help.
# Needs root, debootstrap, and the Debian archive for the tree and the package's dependencies.
#   packaging/check_package.sh [BUILD_DIR] [TREE_DIR]     (defaults: build, /tmp/kestrix-root)
# Make the package first: (cd BUILD_DIR && cpack -G DEB).
set -eu
build=${1:-build}
root=${2:-/tmp/kestrix-root}
deb=$(ls "$build"/kestrix_*_amd64.deb | tail -n 1)
[ -f "$deb" ] || { echo "check_package: no package in $build (cpack -G DEB there)" >&2; exit 1; }

if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT

cp "$deb" "$root/tmp/kestrix.deb"
chroot "$root" sh -c 'apt-get update -q && apt-get install -y -q /tmp/kestrix.deb'

# The user's first steps, in a folder of their own.
chroot "$root" sh -eu -c '
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=/tmp/user
  rm -rf /tmp/user && mkdir -p /tmp/user && cd /tmp/user
  printf "For i = 1 To 3\n  DebugLog \"Hello \" + i\nNext\n" > hello.kx
  kxc hello.kx --run --virtual-time 2> hello.log
  cat hello.log
  grep -q "onLog: Hello 3" hello.log
  ex=/usr/share/doc/kestrix/examples
  kxc $ex/sprites.kx -o sprites.kxm
  kxrun --virtual-time --input $ex/sprites.input --frames 300 --screenshot 300 --shots shots sprites.kxm
  # its text is drawn in the system'"'"'s default font, so the screen is not compared with the
  # one kept (made where other fonts are installed); it must be there
  test -s shots/frame-000300.png
  printf "#include <kx.h>\nKX_MAIN { _fdebuglog(KX_STR(\"from C\")); }\n" > m.c
  kxcc m.c -o m.kxm
  kxrun m.kxm 2>&1 | grep "onLog: from C"
  kxc hello.kx --exe hello
  mkdir -p elsewhere && cp hello elsewhere/moved && (cd elsewhere && ./moved)
  gorvelle --help | head -n 3
'
echo "check_package: $deb installs and works in $root"
