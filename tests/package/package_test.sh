#!/usr/bin/env bash
# The packages cpack makes from this build: the .deb's dependencies come from dpkg-shlibdeps;
# lintian finds no error in it; its files, the .tar.gz's and those of `cmake --install` with
# DESTDIR are the same tree; the installed menu entry and AppStream metadata validate; the man
# page is what help2man makes of this program's --help and --version.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tree of a folder: each file's path, mode and checksum, each link's target.
tree() {
    (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/ %m\n' \) -o \( -type l -printf '%P -> %l\n' \) -o \
        \( -type f -printf '%P %m ' -exec sh -c 'md5sum < "$1" | cut -d" " -f1' sh {} \; \) | sort)
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr --strip > "$work/install.log"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/packages" > "$work/cpack.log") || {
    cat "$work/cpack.log"; fail "cpack"; }
deb=$(echo "$work"/packages/quillon-demo_*.deb)
tgz=$(echo "$work"/packages/quillon-demo-*.tar.gz)
[ -f "$deb" ] && [ -f "$tgz" ] || fail "cpack made no .deb or .tar.gz: $(ls "$work/packages")"

# Dependencies: what dpkg-shlibdeps finds for the libraries the program links, with versions.
info=$(dpkg-deb --info "$deb")
echo "$info"
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
for library in libc6 libsdl2-2.0-0 libsndfile1 libepoxy0 'libavcodec[0-9]' 'libavformat[0-9]' 'libswresample[0-9]' 'libstdc\+\+6'; do
    echo "$depends" | grep -Eq "(^|, )$library[^,]* \(>= " || fail "Depends lacks $library with a version: $depends"
done
version=$("$build/quillon-demo" --version | cut -d' ' -f2)
echo "$info" | grep -q "^ Version: $version$" || fail "the package's version is not the program's $version"

# lintian: no error. Its warnings are printed for the record.
lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi

# The same tree three ways.
dpkg-deb -x "$deb" "$work/deb"
mkdir "$work/tgz" && tar -xzf "$tgz" -C "$work/tgz"
tree "$work/stage" > "$work/stage.tree"
tree "$work/deb" > "$work/deb.tree"
tree "$work/tgz/$(basename "$tgz" .tar.gz)" > "$work/tgz.tree"
diff -u "$work/stage.tree" "$work/deb.tree" || fail "dpkg -x of the .deb differs from the install"
diff -u "$work/stage.tree" "$work/tgz.tree" || fail "the .tar.gz differs from the install"
cat "$work/stage.tree"
for file in usr/bin/quillon-demo usr/share/quillon-demo/song.opus usr/share/applications/org.quillon.Demo.desktop \
        usr/share/metainfo/org.quillon.Demo.metainfo.xml usr/share/man/man6/quillon-demo.6.gz \
        usr/share/icons/hicolor/48x48/apps/quillon-demo.png usr/share/doc/quillon-demo/copyright; do
    [ -s "$work/stage/$file" ] || fail "$file is not installed"
done

# The installed menu entry and metadata.
desktop-file-validate "$work/stage/usr/share/applications/org.quillon.Demo.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=quillon-demo --song /usr/share/quillon-demo/song.opus' "$work/stage/usr/share/applications/org.quillon.Demo.desktop" ||
    fail "the menu entry does not play the installed track"
appstreamcli validate --no-net --explain "$work/stage/usr/share/metainfo/org.quillon.Demo.metainfo.xml" || fail "appstreamcli validate"

# The man page is help2man's from the program as it is now: changed options need it made again
# (tools/make_man.sh).
"$source/tools/make_man.sh" "$build/quillon-demo" "$work/quillon-demo.6"
diff -u "$source/data/quillon-demo.6" "$work/quillon-demo.6" ||
    fail "data/quillon-demo.6 is not help2man's page of this program: run tools/make_man.sh build/quillon-demo data/quillon-demo.6"
zcat "$work/stage/usr/share/man/man6/quillon-demo.6.gz" | cmp - "$source/data/quillon-demo.6" || fail "the installed man page"
echo "package test passed"
