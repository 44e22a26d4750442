#!/usr/bin/env bash
# The packages cpack makes from this build: the .deb's dependencies come from dpkg-shlibdeps;
# lintian finds no error in it; its files, the .tar.gz's and those of `cmake --install` with
# DESTDIR are the same tree; the installed menu entry and AppStream metadata validate; the man
# page is what help2man makes of this program's --help and --version, with every usage line in its
# SYNOPSIS.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The lines of a man page's DESCRIPTION that hold nothing but bracketed options, such as
# "[--quality share|master|lossless]", with roff's escapes taken out.
description_option_lines() {
    sed -n '/^\.SH DESCRIPTION/,/^\.SH /p' "$1" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\[,\/]//g' |
        grep -E '^[[:space:]]*(\[[^]]*\][[:space:]]*)+$' || true
}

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
for library in libc6 libsdl2-2.0-0 libsndfile1 libepoxy0 libpulse0 'libavcodec[0-9]' 'libavformat[0-9]' 'libswresample[0-9]' 'libstdc\+\+6'; do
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
for file in usr/bin/quillon-demo usr/share/applications/org.quillon.Demo.desktop \
        usr/share/metainfo/org.quillon.Demo.metainfo.xml usr/share/man/man6/quillon-demo.6.gz \
        usr/share/icons/hicolor/48x48/apps/quillon-demo.png usr/share/doc/quillon-demo/copyright; do
    [ -s "$work/stage/$file" ] || fail "$file is not installed"
done

# No music in the package: the program makes its default track itself. The .deb is the program,
# its menu entry, icons, metadata and man page.
music=$(find "$work/stage" -type f \( -name '*.wav' -o -name '*.opus' -o -name '*.ogg' -o -name '*.flac' \
             -o -name '*.mp3' -o -name '*.m4a' \))
[ -z "$music" ] || fail "the package holds music files: $music"
debBytes=$(stat -c %s "$deb")
[ "$debBytes" -le 409600 ] || fail "the .deb is $debBytes bytes, over 400 KB"

# The installed menu entry and metadata.
desktop-file-validate "$work/stage/usr/share/applications/org.quillon.Demo.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=quillon-demo' "$work/stage/usr/share/applications/org.quillon.Demo.desktop" ||
    fail "the menu entry does not run the program as it is"
appstreamcli validate --no-net --explain "$work/stage/usr/share/metainfo/org.quillon.Demo.metainfo.xml" || fail "appstreamcli validate"

# The man page is help2man's from the program as it is now: changed options need it made again
# (tools/make_man.sh).
"$source/tools/make_man.sh" "$build/quillon-demo" "$work/quillon-demo.6"
# help2man reads --help's "Usage:" line and its "or:" lines into the SYNOPSIS; a usage line wrapped
# onto a line of its own lands in the DESCRIPTION as a paragraph of bare options. None may.
stray=$(description_option_lines "$work/quillon-demo.6")
[ -z "$stray" ] || fail "the man page's DESCRIPTION holds a line of bracketed options only, a usage line help2man did not read: $stray"
diff -u "$source/data/quillon-demo.6" "$work/quillon-demo.6" ||
    fail "data/quillon-demo.6 is not help2man's page of this program: run tools/make_man.sh build/quillon-demo data/quillon-demo.6"
zcat "$work/stage/usr/share/man/man6/quillon-demo.6.gz" | cmp - "$source/data/quillon-demo.6" || fail "the installed man page"
echo "package test passed"
