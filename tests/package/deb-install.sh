#!/usr/bin/env bash
# The package on a newcomer's machine: builds the .deb, installs it with apt into a clean,
# minimal Debian 12 root (debootstrap), and as an ordinary user there runs the command-line
# tool (help, a new database, an import, a report from the installed templates), the manual
# pages, and the desktop program from the installed files (offscreen), which must find its
# user manual.
#   deb-install.sh BUILD_DIR SOURCE_DIR
# The root is made once and kept (with the packages apt downloads) under
# BUILD_DIR/package-test, so later runs need no debootstrap and download little.
# Exit 77 (skipped) where it cannot run: not root, no debootstrap, no Debian mirror.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root for debootstrap and chroot"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (apt-get install debootstrap)"
command -v unshare >/dev/null || skip "unshare is not available"
mirror=${JT_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
cache=$build/package-test
mkdir -p "$cache/archives/partial"
work=$(mktemp -d "$build/package-test-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

step() { echo "== $*"; }

step "building the package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >/dev/null
deb=$(ls "$work"/pkg/jibtracer_*.deb)

if [ ! -f "$cache/root.tar" ]; then
  curl -fsS -o /dev/null --max-time 20 "$mirror/dists/$suite/Release" || skip "no Debian mirror reachable at $mirror"
  step "making a minimal $suite root (once; kept in $cache)"
  debootstrap --variant=minbase --include=man-db,ca-certificates "$suite" "$work/fresh" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log"; exit 1; }
  cat >"$work/fresh/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
SOURCES
  chroot "$work/fresh" useradd -m -s /bin/bash crane
  tar -C "$work/fresh" -cf "$cache/root.tar.part" . && mv "$cache/root.tar.part" "$cache/root.tar"
  rm -rf "$work/fresh"
fi

step "unpacking the clean root"
root=$work/root
mkdir "$root"
tar -C "$root" -xf "$cache/root.tar"
cp "$deb" "$root/tmp/jibtracer.deb"
# Demo log files as a display unit writes them, for an import on the new machine.
"$src/tools/make-demo-logs" "$root/home/crane/logs" 50 >/dev/null
chroot "$root" chown -R crane:crane /home/crane/logs
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Everything mounted below disappears with this private mount namespace.
unshare --mount --fork bash -s "$root" "$cache/archives" <<'INSIDE'
set -euo pipefail
root=$1
mount --make-rprivate /
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --bind "$2" "$root/var/cache/apt/archives"
as_user() { chroot --userspec=crane:crane "$root" env -i HOME=/home/crane USER=crane PATH=/usr/bin:/bin \
            LANG=C.UTF-8 XDG_RUNTIME_DIR=/tmp/run-crane "$@"; }
fail() { echo "FAILED: $*"; exit 1; }

echo "== apt install ./jibtracer.deb"
chroot "$root" apt-get update -qq
DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -qq --no-install-recommends /tmp/jibtracer.deb >"$root/tmp/apt.log" 2>&1 \
  || { tail -30 "$root/tmp/apt.log"; fail "the package does not install"; }

echo "== the installed files"
for f in /usr/bin/jibtracer /usr/bin/jibtracer-cli /usr/share/applications/com.voltaran.jibtracer.desktop \
         /usr/share/icons/hicolor/scalable/apps/jibtracer.svg /usr/share/icons/hicolor/48x48/apps/jibtracer.png \
         /usr/share/metainfo/com.voltaran.jibtracer.metainfo.xml /usr/lib/udev/rules.d/70-jibtracer-display-unit.rules \
         /usr/share/bash-completion/completions/jibtracer-cli /usr/lib/jibtracer/help/index.html; do
  [ -e "$root$f" ] || fail "$f is missing"
done
# The menu entry starts a program that is on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/com.voltaran.jibtracer.desktop")
as_user sh -c "command -v ${exec_line%% *}" >/dev/null || fail "the menu entry's program '$exec_line' is not on the PATH"

echo "== jibtracer-cli"
as_user jibtracer-cli --help | grep -q '^Commands:' || fail "jibtracer-cli --help"
as_user mkdir -p /home/crane/Documents/JibTracer
as_user jibtracer-cli init-db /home/crane/Documents/JibTracer/JibTrcrDB.mdb || fail "jibtracer-cli init-db"
[ -s "$root/home/crane/Documents/JibTracer/JibTrcrDB.mdb" ] || fail "init-db made no database"
as_user jibtracer-cli settings set "DataBase Path" /home/crane/Documents/JibTracer/ >/dev/null
as_user sh -c 'jibtracer-cli import --yes /home/crane/logs/*.crs' >/dev/null || fail "jibtracer-cli import"
[ "$(as_user jibtracer-cli downloads | tail -n +2 | wc -l)" -eq 3 ] || fail "three log files did not give three downloads"
as_user jibtracer-cli units add 1234 "Crane on the new machine" >/dev/null || fail "jibtracer-cli units add"
# The report templates are read from the installed program's folder.
as_user jibtracer-cli report --all --pdf /home/crane/all.pdf || fail "jibtracer-cli report"
head -c 5 "$root/home/crane/all.pdf" | grep -q '%PDF-' || fail "the report is no PDF"

echo "== manual pages"
as_user man -P cat jibtracer-cli 2>/dev/null | grep -q 'init-db' || fail "man jibtracer-cli"
as_user man -P cat jibtracer 2>/dev/null | grep -q 'simulate-unit' || fail "man jibtracer"

echo "== the desktop program, offscreen, from the installed files"
as_user mkdir -p /tmp/run-crane /home/crane/shots
as_user chmod 700 /tmp/run-crane
as_user env QT_QPA_PLATFORM=offscreen JT_SCREENSHOT_DIR=/home/crane/shots timeout 300 jibtracer >"$root/tmp/gui.log" 2>&1 \
  || { tail -20 "$root/tmp/gui.log"; fail "the program did not start and end cleanly"; }
[ -s "$root/home/crane/shots/01-database-viewer.png" ] || { tail -20 "$root/tmp/gui.log"; fail "no main window"; }
[ -s "$root/home/crane/shots/30-help-contents.png" ] || { tail -20 "$root/tmp/gui.log"; fail "the program did not find its user manual"; }
echo "== passed"
INSIDE
