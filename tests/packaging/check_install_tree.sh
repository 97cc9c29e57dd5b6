#!/usr/bin/env bash
# The install tree, as `cmake --install BUILD --prefix DIR` lays it out, validated as a desktop
# and Debian expect: the three programs in bin/ and running, the installed tarnview-cli writing a
# PNG of a simulated unit's picture through the installed picture module, the desktop entry
# (desktop-file-validate) naming a program and an icon that are installed, the AppStream metainfo
# (appstreamcli validate --no-net) launching that entry, the icon at every hicolor size it is
# drawn at (PNG of that size) and as SVG, and the three manual pages that `man -l` renders with
# every section and no warning.
#   check_install_tree.sh BUILD-DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarn-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "install tree: $*" >&2; failed=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in tarnview tarnview-cli tarn-unitsim; do
    if [ ! -x "$prefix/bin/$program" ]; then
        fail "bin/$program missing"
    elif ! out=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --version) ||
         [ "${out%% *}" != "$( [ "$program" = tarnview ] && echo Tarnview || echo "$program")" ]; then
        fail "bin/$program --version said: $out"
    fi
done

# A picture of the installed simulator, written by the installed client as PNG: the client finds
# its picture module from its own folder. HOME is a fresh one, so no settings are read.
home=$prefix/home
mkdir -p "$home"
HOME=$home "$prefix/bin/tarn-unitsim" --data-port 0 --live-port 0 >"$prefix/unitsim.out" 2>&1 &
unitsim=$!
for _ in $(seq 50); do
    grep -q '^listening' "$prefix/unitsim.out" && break
    sleep 0.1
done
ports=$(sed -n 's/^listening data=\([0-9]*\) live=\([0-9]*\)$/\1 \2/p' "$prefix/unitsim.out")
if [ -z "$ports" ]; then
    fail "the installed tarn-unitsim did not listen: $(cat "$prefix/unitsim.out")"
else
    set -- $ports
    HOME=$home "$prefix/bin/tarnview-cli" snapshot 127.0.0.1 --data-port "$1" --live-port "$2" \
        -o "$prefix/picture.png" >/dev/null 2>"$prefix/snapshot.err" ||
        fail "the installed tarnview-cli wrote no PNG: $(cat "$prefix/snapshot.err")"
    signature=$(od -An -tx1 -N8 "$prefix/picture.png" 2>/dev/null | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || fail "the installed tarnview-cli's picture is not a PNG"
fi
kill "$unitsim" 2>/dev/null || true
wait "$unitsim" 2>/dev/null || true
rm -rf "$home" "$prefix/unitsim.out" "$prefix/snapshot.err" "$prefix/picture.png"

desktop=$prefix/share/applications/org.tarnview.Tarnview.desktop
metainfo=$prefix/share/metainfo/org.tarnview.Tarnview.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop entry refused"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
    appstreamcli validate --no-net "$metainfo" >&2 || true
    fail "AppStream metainfo refused"
}
grep -q '<launchable type="desktop-id">org.tarnview.Tarnview.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch the desktop entry"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")

hicolor=$prefix/share/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
    png=$hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "icon ${size}x${size} missing"
        continue
    fi
    # The PNG signature, then the IHDR chunk's width and height (big-endian, bytes 16 to 23).
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$signature" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims, not ${size}x${size}"
done
grep -q '<svg' "$hicolor/scalable/apps/$icon.svg" 2>/dev/null || fail "scalable icon missing"

for page in tarnview tarnview-cli tarn-unitsim; do
    file=$prefix/share/man/man1/$page.1.gz
    if [ ! -f "$file" ]; then
        fail "manual page $page.1.gz missing"
        continue
    fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man -l $page.1.gz warns: $warnings"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
        grep -qx "$section" <<<"$rendered" || fail "$page.1 has no $section section"
    done
done

[ -f "$prefix/share/doc/tarnview/copyright" ] || fail "share/doc/tarnview/copyright missing"
# Nothing but the programs, the picture module and their data: no tests, benchmarks, fuzzers or
# other libraries.
extra=$(cd "$prefix" && find . -type f | grep -v -E '^\./(bin/(tarnview|tarnview-cli|tarn-unitsim)|lib/([a-z0-9_]+-linux-gnu[a-z0-9_]*/)?tarnview/plugins/tarn-picture-qt\.so|share/(applications|metainfo|icons/hicolor|man/man1|doc/tarnview)/)' || true)
[ -z "$extra" ] || fail "installs more than it should: $extra"

[ "$failed" -eq 0 ] && echo "install tree: valid"
exit "$failed"
