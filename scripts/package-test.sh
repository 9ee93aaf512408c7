#!/bin/bash
# Checks a built transform-viewer .deb the way a Debian user meets it: its
# control fields and contents, lintian, the desktop entry and the manual
# page, the software-centre entry, then installs it with apt-get, runs the installed program on a
# private virtual X server (start-up output, window, Escape), and removes it.
# Whatever happens, the package, the program and the server are gone when
# this script ends.
#
#   scripts/package-test.sh PACKAGE.deb      (as root)
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 PACKAGE.deb" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "package-test: installing the package needs root" >&2
    exit 2
fi

deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
package=transform-viewer
title=$(cat "$(dirname "$0")/../data/window-title.txt")
# The title as an extended regular expression, for xdotool's exact match.
title_pattern=$(printf '%s' "$title" | sed 's/[][\\.*^$()+?{}|]/\\&/g')

tmp=$(mktemp -d)
xvfb_pid=""
viewer_pid=""
installed_by_us=no

is_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)" = installed ]
}

cleanup() {
    local status=$?
    if [ -n "$viewer_pid" ]; then
        kill -KILL "$viewer_pid" 2>/dev/null || true
        wait "$viewer_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -KILL "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    if [ "$installed_by_us" = yes ] && dpkg-query -W "$package" >/dev/null 2>&1; then
        if ! DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -o DPkg::Lock::Timeout=120 purge -y -q "$package" >"$tmp/purge.log" 2>&1; then
            cat "$tmp/purge.log" >&2
            echo "package-test: FAILED to remove $package" >&2
            status=1
        fi
    fi
    rm -rf "$tmp"
    if [ "$status" -eq 0 ]; then
        echo "package-test: all checks passed"
    else
        echo "package-test: FAILED" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "package-test: $*" >&2
    exit 1
}

step() {
    echo "package-test: $*"
}

if is_installed; then
    fail "$package is already installed here; remove it first (apt-get purge $package) so the test can install its own"
fi

# --- The package file itself ---------------------------------------------
step "control fields of $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)', not graphics"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ -n "$(field Version)" ] || fail "no Version"
# dpkg-shlibdeps must have found the GL, GLU and GLUT libraries the binary links.
depends=$(field Depends)
for library in libc6 libglut libglu; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: '$depends'"
done
echo "  Version: $(field Version)"
echo "  Depends: $depends"

step "contents"
metainfo=$(dpkg-deb -c "$deb" | grep -o 'usr/share/metainfo/[^ ]*\.metainfo\.xml$' || true)
[ -n "$metainfo" ] || fail "the package has no software-centre entry in /usr/share/metainfo"
dpkg-deb -x "$deb" "$tmp/root"
for path in usr/bin/transform-viewer \
    usr/share/man/man1/transform-viewer.1.gz \
    usr/share/applications/transform-viewer.desktop \
    usr/share/icons/hicolor/scalable/apps/transform-viewer.svg \
    "$metainfo" \
    usr/share/doc/transform-viewer/copyright \
    usr/share/doc/transform-viewer/changelog.gz; do
    [ -f "$tmp/root/$path" ] || fail "the package has no /$path"
done

step "lintian"
# Errors fail the test; warnings and notes are shown for people to judge.
if ! timeout 300 lintian --fail-on error --display-info "$deb" >"$tmp/lintian.log" 2>&1; then
    sed 's/^/  /' "$tmp/lintian.log" >&2
    fail "lintian reports errors"
fi
grep -v 'running with root privileges' "$tmp/lintian.log" | sed 's/^/  /' || true
grep -q '^E:' "$tmp/lintian.log" && fail "lintian reports errors"

step "desktop-file-validate"
desktop-file-validate "$tmp/root/usr/share/applications/transform-viewer.desktop" >"$tmp/desktop.log" 2>&1 ||
    { cat "$tmp/desktop.log" >&2; fail "the desktop entry is not valid"; }
[ -s "$tmp/desktop.log" ] && { cat "$tmp/desktop.log" >&2; fail "desktop-file-validate has remarks"; }
grep -qx 'Terminal=true' "$tmp/root/usr/share/applications/transform-viewer.desktop" ||
    fail "the desktop entry must ask for a terminal: the program talks on the console"

step "appstreamcli validate --no-net"
# Infos are shown; warnings and errors fail, as software centres would drop the entry.
appstreamcli validate --no-net "$tmp/root/$metainfo" >"$tmp/appstream.log" 2>&1 ||
    { sed 's/^/  /' "$tmp/appstream.log" >&2; fail "the software-centre entry is not valid"; }
sed 's/^/  /' "$tmp/appstream.log"
grep -q '^[EW]:' "$tmp/appstream.log" && fail "appstreamcli reports warnings"
grep -qF "<launchable type=\"desktop-id\">transform-viewer.desktop</launchable>" "$tmp/root/$metainfo" ||
    fail "the software-centre entry does not launch the package's desktop entry"

step "man -l"
# The same rendering lintian uses, with groff's warnings turned on.
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$tmp/root/usr/share/man/man1/transform-viewer.1.gz" \
    >/dev/null 2>"$tmp/man.log" || { cat "$tmp/man.log" >&2; fail "man cannot render the page"; }
[ -s "$tmp/man.log" ] && { cat "$tmp/man.log" >&2; fail "man warns about the page"; }
# Wide lines and single spaces, so no line break or justification splits a phrase.
LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$tmp/root/usr/share/man/man1/transform-viewer.1.gz" 2>/dev/null |
    tr -s '[:space:]' ' ' >"$tmp/man.txt"
for text in "Bouton gauche relâché" "Flèche haut enfoncée" "EXIT STATUS" "-8(14)"; do
    grep -qF -- "$text" "$tmp/man.txt" || fail "the rendered manual page lacks '$text'"
done

# --- Installed ------------------------------------------------------------
step "apt-get install $(basename "$deb")"
installed_by_us=yes
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -o DPkg::Lock::Timeout=120 install -y -q --no-install-recommends "$deb" \
    >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "apt-get could not install the package"; }
is_installed || fail "dpkg does not list $package as installed"
[ -x /usr/bin/transform-viewer ] || fail "/usr/bin/transform-viewer is missing after the install"

step "run /usr/bin/transform-viewer on a private Xvfb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    grep -q . "$tmp/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
display=:$(head -n 1 "$tmp/display" 2>/dev/null || true)
[ "$display" != ":" ] || { cat "$tmp/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=$display

/usr/bin/transform-viewer >"$tmp/stdout" 2>"$tmp/stderr" </dev/null &
viewer_pid=$!

window=$(timeout 15 xdotool search --sync --onlyvisible --name "^$title_pattern\$" |
    head -n 1) || true
[ -n "$window" ] || { cat "$tmp/stderr" >&2; fail "no window titled \"$title\" appeared"; }

# The start-up dump is printed before the window shows; it must be exactly this.
printf '1(0)\t\t0(1)\t\t0(2)\t\t0(3)\t\t\n0(4)\t\t1(5)\t\t0(6)\t\t0(7)\t\t\n0(8)\t\t0(9)\t\t1(10)\t\t0(11)\t\t\n0(12)\t\t-1(13)\t\t-8(14)\t\t1(15)\t\t\n\n' \
    >"$tmp/expected"
for _ in $(seq 50); do
    [ "$(stat -c %s "$tmp/stdout")" -ge "$(stat -c %s "$tmp/expected")" ] && break
    sleep 0.1
done
sleep 0.2  # long enough for extra bytes to show
if ! cmp -s "$tmp/expected" "$tmp/stdout"; then
    echo "expected:" >&2
    od -c "$tmp/expected" >&2
    echo "got:" >&2
    od -c "$tmp/stdout" >&2
    fail "the start-up output differs"
fi

# Escape through real X input ends the program with status 0, printing nothing.
timeout 15 xdotool windowfocus --sync "$window" key Escape || fail "could not send Escape to the window"
for _ in $(seq 100); do
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$viewer_pid" 2>/dev/null && fail "the program still runs 10 s after Escape"
exit_status=0
wait "$viewer_pid" || exit_status=$?
viewer_pid=""
[ "$exit_status" -eq 0 ] || { cat "$tmp/stderr" >&2; fail "exit status after Escape is $exit_status, not 0"; }
cmp -s "$tmp/expected" "$tmp/stdout" || fail "the program printed more than the start-up dump"
echo "  start-up output exact, window shown, exit status 0 after Escape"

step "apt-get purge $package"
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -o DPkg::Lock::Timeout=120 purge -y -q "$package" >"$tmp/purge.log" 2>&1 ||
    { cat "$tmp/purge.log" >&2; fail "apt-get could not remove the package"; }
installed_by_us=no
dpkg-query -W "$package" >/dev/null 2>&1 && fail "dpkg still knows $package after the purge"
[ ! -e /usr/bin/transform-viewer ] || fail "/usr/bin/transform-viewer is still there after the purge"
exit 0
