#!/usr/bin/env bash
# The Windows zip: cpack writes quillon-demo-VERSION-windows-x64.zip holding exactly the program,
# README.txt and NOTICES.txt; the program imports only Windows' own DLLs, carries its manifest
# (per-monitor DPI aware, Windows 10), icon and version, and runs from the unpacked folder.
set -euo pipefail
build=$1
wine_run=$2
prefix=$3
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/out" >/dev/null)
zip="$work/out/quillon-demo-$version-windows-x64.zip"
[ -f "$zip" ] || fail "cpack wrote no $(basename "$zip")"
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
folder="quillon-demo-$version-windows-x64"
expected="$folder/ $folder/NOTICES.txt $folder/README.txt $folder/quillon-demo.exe "
[ "$listed" = "$expected" ] || [ "$listed" = "${expected#"$folder/ "}" ] || fail "the zip holds: $listed"
unzip -q "$zip" -d "$work/unpacked"
exe="$work/unpacked/$folder/quillon-demo.exe"

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
imports=$(sed -nE 's/^\s*DLL Name: (.*)$/\1/p' <<<"$headers" | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
echo "imports: $imports"
for dll in $imports; do
    case "$dll" in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | OPENGL32.DLL | MSVCRT.DLL | OLE32.DLL | AVRT.DLL | WINMM.DLL | SHELL32.DLL | ADVAPI32.DLL) ;;
    *) fail "the program imports $dll, which Windows does not have" ;;
    esac
done
grep -q "file format pei-x86-64" <<<"$headers" || fail "not a 64-bit program"
grep -qE "^Subsystem\s+00000002" <<<"$headers" || fail "not a GUI program: a double-click would open a console"
manifest=$(strings -n 8 "$exe" | tr -d '\r' | sed -n '/<assembly/,/<\/assembly>/p')
for wanted in "PerMonitorV2" "true/pm" "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"; do
    grep -qF "$wanted" <<<"$manifest" || fail "the manifest lacks $wanted"
done
grep -qx "$version" <<<"$(strings -e l "$exe")" || fail "no version information $version"
grep -q "Bitstream Vera" "$work/unpacked/$folder/NOTICES.txt" || fail "NOTICES.txt lacks the font's licence"
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$work/unpacked/$folder/NOTICES.txt" || fail "NOTICES.txt lacks the GCC runtime exception"
grep -q "winpthreads" "$work/unpacked/$folder/NOTICES.txt" || fail "NOTICES.txt lacks winpthreads"
grep -q "Arm Limited" "$work/unpacked/$folder/NOTICES.txt" || fail "NOTICES.txt lacks the licence of sinf and cosf"
grep -q "OpenGL 3.3" "$work/unpacked/$folder/README.txt" || fail "README.txt does not say the program needs OpenGL 3.3"

out=$("$wine_run" "$prefix" "$exe" --version | tr -d '\r')
[ "$out" = "quillon-demo $version" ] || fail "the unpacked program printed '$out' for --version"
echo "PASS: $listed"
