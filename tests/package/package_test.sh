#!/usr/bin/env bash
# Makes the Debian package from the build tree with CPack, unpacks it into a
# temporary folder (never onto the machine) and checks it:
#   - the file list: programs, skin, desktop entry, software-centre metadata,
#     icons, manual pages, documents, nothing else
#   - the Depends field (libraries from dpkg-shlibdeps, 7z and the CJK font)
#     and the Recommends field (the folder choosers)
#   - the desktop entry with desktop-file-validate, the metadata with
#     appstreamcli (valid, and naming the desktop entry as its id)
#   - no lintian finding of kind error or warning
#   - the manual pages render without a warning, and `man svtool` finds its
#     page in the unpacked tree
#   - --help and --version of every unpacked program, and svtool's commands
#   - the unpacked svassistant starts (on the test display) with the installed
#     skin: its window is mapped and carries the skin's logo as its icon; a
#     fatal signal then leaves its crash dump
# Usage: package_test.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=${2:-cpack}
work=$(mktemp -d)
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$work"/out/svassistant_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "no svassistant_*.deb made"; }
echo "package: $(basename "$deb")"

# File list.
dpkg-deb -x "$deb" "$work/root"
root=$work/root
app_id=com.example.svassistant
desktop_entry=usr/share/applications/$app_id.desktop
metainfo=usr/share/metainfo/$app_id.metainfo.xml
expected=(
  usr/bin/svassistant usr/bin/svtool usr/bin/svservice
  "$desktop_entry" "$metainfo"
  usr/share/doc/svassistant/copyright usr/share/doc/svassistant/changelog.gz
  usr/share/man/man1/svassistant.1.gz usr/share/man/man1/svtool.1.gz usr/share/man/man1/svservice.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/svassistant.png")
done
for image in "$(dirname "$0")"/../../skin/*.png; do
  expected+=("usr/share/svassistant/skin/$(basename "$image")")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "missing in the package: $path"
done
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"
for program in svassistant svtool svservice; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done

# Dependencies.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for needed in libc6 libcurl4 libcrypto++8 libjsoncpp25 libsdl2 libcairo2 libpango fonts-noto-cjk p7zip-full; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed"
done
[ "$(dpkg-deb -f "$deb" Package)" = svassistant ] || fail "package name"
# A folder chooser for "更改目录": a desktop portal's, else zenity or kdialog.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "recommends: $recommends"
[ "$recommends" = "xdg-desktop-portal-gtk | xdg-desktop-portal-kde | zenity | kdialog" ] ||
  fail "Recommends is not the folder choosers: $recommends"

# Desktop entry.
desktop-file-validate "$root/$desktop_entry" || fail "desktop-file-validate"
grep -qx 'Name=SV模型管家' "$root/$desktop_entry" || fail "desktop entry Name"
grep -qx 'Exec=svassistant' "$root/$desktop_entry" || fail "desktop entry Exec"

# Software-centre metadata: valid on its own and together with the desktop
# entry (the tree check), and the two agree on the id.
appstreamcli validate --no-net --pedantic "$root/$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
grep -q "<id>$app_id</id>" "$root/$metainfo" || fail "metadata id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root/$metainfo" ||
  fail "metadata does not launch $app_id.desktop"

# Lintian: errors and warnings fail; informational findings are shown.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^[EW]:' "$work/lintian.log" || fail "lintian reports errors or warnings"

# Manual pages: groff has nothing to say about them (lintian's own check, at
# its width), and man finds svtool's page in the unpacked tree.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
LC_ALL=C.UTF-8 MANPATH="$root/usr/share/man" man -P cat svtool >"$work/man-svtool.txt" 2>&1 || fail "man svtool"
grep -q "download URL FILE" "$work/man-svtool.txt" || fail "man svtool lacks the download command"
grep -q "SVASSISTANT_SERVICE" "$work/man-svtool.txt" || fail "man svtool lacks the environment"

# The unpacked programs, with a home of their own.
export XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state
export XDG_RUNTIME_DIR=$work/home/run SVASSISTANT_REGISTRY=$work/home/registry SVASSISTANT_SERVICE=127.0.0.1:9
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$SVASSISTANT_REGISTRY"
chmod 700 "$XDG_RUNTIME_DIR"
# --help and --version in the GNU form: on standard output, exit 0, before any
# window, lock or setting is touched.
for program in svassistant svtool svservice; do
  "$root/usr/bin/$program" --help >"$work/help.txt" 2>"$work/help.err" || fail "$program --help exits non-zero"
  grep -q "^Usage: $program " "$work/help.txt" || fail "$program --help: no usage line"
  [ ! -s "$work/help.err" ] || fail "$program --help writes to standard error: $(cat "$work/help.err")"
  "$root/usr/bin/$program" --version >"$work/version.txt" || fail "$program --version exits non-zero"
  grep -qx "$program (SvAssistant) $(dpkg-deb -f "$deb" Version)" <(head -1 "$work/version.txt") ||
    fail "$program --version: $(head -1 "$work/version.txt")"
done
"$root/usr/bin/svtool" --help >"$work/help.txt" 2>&1 || fail "unpacked svtool --help"
grep -q "crash-read" "$work/help.txt" || fail "svtool --help lists no crash-read"

if [ "${SVASSISTANT_TEST_DISPLAY:-}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  echo "svassistant start-up not checked: no test display (SVASSISTANT_TEST_DISPLAY=1 and DISPLAY)"
  exit 0
fi
ulimit -c 0
"$root/usr/bin/svassistant" >"$work/svassistant.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 600); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/svassistant.log"; fail "svassistant ended during start-up"; }
  window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "svassistant showed no window within 60 s"
# The window icon is the skin's logo: it is only there when the installed
# program found <prefix>/share/svassistant/skin.
icon_found=""
for _ in $(seq 300); do
  xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q "_NET_WM_ICON(CARDINAL) =" && { icon_found=1; break; }
  sleep 0.1
done
[ -n "$icon_found" ] || fail "the window has no icon: the installed skin was not found"
echo "svassistant: window $window with its icon"

# The installed svassistant has its crash handler: a fatal signal leaves a dump
# and the process ends by that signal.
kill -SEGV "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq $((128 + 11)) ] || fail "svassistant ended with status $status after SIGSEGV, not by the signal"
ls "$XDG_DATA_HOME"/SvAssistant/Bugreport/svassistant-*-"$(dpkg-deb -f "$deb" Version | tr -d .)"-*.dmp >/dev/null 2>&1 ||
  fail "no svassistant dump in $XDG_DATA_HOME/SvAssistant/Bugreport"
echo "svassistant: SIGSEGV left $(basename "$(ls "$XDG_DATA_HOME"/SvAssistant/Bugreport/*.dmp)")"
