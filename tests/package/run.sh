#!/usr/bin/env bash
# The Debian package, built and tried as someone who installs it would use it: the package is
# built (./dev.sh package, in a build tree of its own), unpacked with dpkg -x into a throw-away
# folder, its control file's dependencies checked against the libraries its programs link,
# and then the unpacked vyr makes a demo machine, runs a whole headless install on it, and
# starts `vyr demo` from another directory; all with the build tree moved aside, PATH holding
# only the unpacked /usr/bin and the environment emptied, so that nothing of the build is on
# the way. Screens are checked whole against tests/package/golden (BRENVIK_UPDATE_SNAPSHOTS=1
# rewrites them). Called by .ci/run.
set -euo pipefail
cd "$(dirname "$0")/../.."
SOURCE=$PWD
BUILD=$(realpath -m "${BRENVIK_PACKAGE_BUILD:-build-package}")
ASIDE="$BUILD.aside"
GOLDEN="$SOURCE/tests/package/golden"
LIMIT=120   # seconds for a run of the installer; a healthy one takes well under one
TIMEOUT=$(command -v timeout)

# A run stopped half-way (killed) left the build tree aside: put it back first.
if [ -d "$ASIDE" ] && [ ! -e "$BUILD" ]; then mv "$ASIDE" "$BUILD"; fi
WORK=$(mktemp -d)
cleanup() {
    if [ -d "$ASIDE" ]; then mv "$ASIDE" "$BUILD"; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "package test: $*" >&2
    exit 1
}

echo "== Building the package"
BUILD_DIR="$BUILD" ./dev.sh package >"$WORK/package.log" 2>&1 || { cat "$WORK/package.log"; fail "./dev.sh package failed"; }
debs=("$BUILD"/package/brenvik_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one brenvik_*.deb in $BUILD/package, found: ${debs[*]}"
DEB="$WORK/$(basename "${debs[0]}")"
cp "${debs[0]}" "$DEB"
version=$(dpkg-deb -f "$DEB" Version)
arch=$(dpkg-deb -f "$DEB" Architecture)
[ "$(basename "$DEB")" = "brenvik_${version}_${arch}.deb" ] || fail "$(basename "$DEB") is not named brenvik_VERSION_ARCH.deb"
[ "$arch" = "$(dpkg --print-architecture)" ] || fail "architecture $arch, not this machine's"
[ "$(dpkg-deb -f "$DEB" Package)" = brenvik ] || fail "the package is not called brenvik"

echo "== Contents"
ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
expect_file() { [ -f "$ROOT/$1" ] || fail "the package has no $1"; }
expect_program() { [ -f "$ROOT/$1" ] && [ -x "$ROOT/$1" ] || fail "the package has no program $1"; }
# Every program of the build's bin/ and vyr-programs/, and nothing else of it.
hosts=0
for p in "$BUILD"/bin/*; do
    name=$(basename "$p")
    expect_program "usr/bin/$name"
    expect_file "usr/share/man/man1/$name.1.gz"
    hosts=$((hosts + 1))
done
for p in "$BUILD"/vyr-programs/*; do expect_program "usr/lib/brenvik/$(basename "$p")"; done
for tool in vyr pack mkkit helpc msgc; do expect_program "usr/bin/$tool"; done
for program in install kelmora unpack vyrsh gxdemo beep; do expect_program "usr/lib/brenvik/$program"; done
[ "$(ls "$ROOT/usr/bin" | wc -l)" -eq "$hosts" ] || fail "usr/bin holds more than the host tools: $(ls "$ROOT/usr/bin")"
expect_file usr/share/bash-completion/completions/vyr
expect_file usr/share/doc/brenvik/README.md
cmp -s README.md "$ROOT/usr/share/doc/brenvik/README.md" || fail "the package's README is not the repository's"
# No file of the package names the source or build tree: nothing in it can reach back there.
if grep -rlF "$SOURCE" "$ROOT" >"$WORK/mentions"; then fail "these files name $SOURCE: $(cat "$WORK/mentions")"; fi

echo "== Dependencies"
# The Debian package of each shared library a packaged program needs, as dpkg knows it.
owner_of() {
    local lib=$1 path real
    path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib && /x86-64|AArch64|64bit/ { print $NF; exit }')
    [ -n "$path" ] || path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib { print $NF; exit }')
    [ -n "$path" ] || return 1
    real=$(readlink -f "$path")
    for p in "$path" "$real" "${path#/usr}" "/usr$path" "${real#/usr}" "/usr$real"; do
        dpkg -S "$p" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
    done
    return 1
}
needed=()
while IFS= read -r -d '' f; do
    if readelf -h "$f" >/dev/null 2>&1; then
        while read -r lib; do needed+=("$lib"); done < <(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    fi
done < <(find "$ROOT" -type f -print0)
[ ${#needed[@]} -gt 0 ] || fail "no packaged program links a shared library: readelf found nothing"
# A module the package holds itself (the kit's binding, beside the VYR programs that link it)
# is no dependency.
wanted=$(for lib in $(printf '%s\n' "${needed[@]}" | sort -u); do
    [ -f "$ROOT/usr/lib/brenvik/$lib" ] && continue
    owner_of "$lib" || fail "no Debian package of this machine holds $lib"
done | sort -u)
depends=$(dpkg-deb -f "$DEB" Depends)
listed=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | sort -u)
[ "$wanted" = "$listed" ] || fail "Depends: $depends
  but the programs link the libraries of: $(echo $wanted)"
echo "Depends: $depends"

echo "== From the unpacked package, with the build tree aside"
mv "$BUILD" "$ASIDE"
mkdir -p "$WORK/home" "$WORK/snapshots" "$WORK/elsewhere"
cd "$WORK/elsewhere"
# Nothing of the caller's environment: HOME of its own, PATH only the package's programs (no
# objcopy either, so the programs go onto the media as the package has them).
packaged() { env -i HOME="$WORK/home" PATH="$ROOT/usr/bin" LANG=C.UTF-8 "$@"; }
headless() {
    local scenario=$1
    shift
    packaged VYR_DISPLAY=headless VYR_SCENARIO="$scenario" VYR_SNAPSHOT_DIR="$WORK/snapshots" VYR_SCREEN=80x30 \
        "$TIMEOUT" --kill-after=5 "$LIMIT" "$ROOT/usr/bin/vyr" "$@" </dev/null
}
golden() {
    local snap="$WORK/snapshots/$1" want="$GOLDEN/$2"
    [ -f "$snap" ] || fail "no snapshot $1 was written"
    if [ -n "${BRENVIK_UPDATE_SNAPSHOTS:-}" ]; then cp "$snap" "$want"; fi
    diff -u "$want" "$snap" || fail "the screen $1 is not $want"
}

MACHINE="$WORK/machine"
out=$(packaged vyr new "$MACHINE" --demo 2>&1) || fail "vyr new --demo failed: $out"
[ "$out" = "Machine $MACHINE: C: (boot), D:, E:, A: (diskettes); the kit's diskettes are media, BRVK1 is in A:" ] ||
    fail "vyr new --demo said: $out"
# The programs on the machine are the package's, as it has them.
cmp -s "$ROOT/usr/lib/brenvik/unpack" "$MACHINE/drives/c/VYR/UNPACK.EXE" || fail "C:\\VYR\\UNPACK.EXE is not the package's unpack"
cmp -s "$ROOT/usr/lib/brenvik/vyrsh" "$MACHINE/drives/c/VYR/VYRSH.EXE" || fail "C:\\VYR\\VYRSH.EXE is not the package's vyrsh"
cmp -s "$ROOT/usr/lib/brenvik/install" "$MACHINE/media/brvk1/INSTALL.EXE" || fail "diskette 1's INSTALL.EXE is not the package's install"
cmp -s "$ROOT/usr/lib/brenvik/install" "$MACHINE/drives/e/KIT/INSTALL.EXE" || fail "E:\\KIT\\INSTALL.EXE is not the package's install"

# A whole install of the three groups from the kit's fixed-disk copy.
cat >"$WORK/install.scn" <<'EOF'
wait window 101
key Enter
wait text "Sample Programs  (8.1MB)" "Sample Programs  (8.1MB)"
click "Sample Programs  (8.1MB)"
click "Online Information  (7.4MB)"
click "Development Tools  (9.9MB)"
menu "Options" "Install"
wait text #12 "- Install successful on drive C"
expect #10 "- Install successful on drive C"
expect #11 "- Install successful on drive C"
snapshot results.txt
menu "Options" "Exit"
wait msgbox
click "Yes"
wait msgbox
expect msgbox contains "You must perform a shutdown for these changes to take effect."
key Enter
EOF
headless "$WORK/install.scn" run "$MACHINE" 'E:\KIT\INSTALL.EXE' >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "the headless install failed (exit code $?)"; }
golden results.txt install_results.txt
cmp -s "$MACHINE/drives/e/KIT/READ.ME" "$MACHINE/drives/c/BRENVK21/READ.ME" || fail "the install left no C:\\BRENVK21\\READ.ME"
grep -q 'SET LIB=C:\\BRENVK21\\VYRLIB;' "$MACHINE/drives/c/CONFIG.SYS" || fail "CONFIG.SYS has not the kit's LIB"
[ "$(find "$MACHINE/drives/c/BRENVK21" -type f | wc -l)" -gt 20 ] || fail "the install put few files into C:\\BRENVK21"

# vyr demo with no directory named: the demo machine in HOME, the installer's first screen.
cat >"$WORK/demo.scn" <<'EOF'
wait window 101
key Enter
wait text "Sample Programs  (8.1MB)" "Sample Programs  (8.1MB)"
snapshot demo_main.txt
key F3
wait msgbox
expect msgbox "Do you really want to exit?"
key Enter
EOF
headless "$WORK/demo.scn" demo >"$WORK/demo.log" 2>&1 || { cat "$WORK/demo.log"; fail "vyr demo failed"; }
golden demo_main.txt demo_main.txt
[ -f "$WORK/home/.local/share/brenvik/demo/machine.ini" ] || fail "vyr demo made no machine in HOME"

# The man page and the completion as the package installs them.
page=$(MANWIDTH=100 man -l "$ROOT/usr/share/man/man1/vyr.1.gz" 2>&1) || fail "man cannot show vyr.1.gz: $page"
for word in "vyr new" "vyr insert" "vyr demo" VYR_DISPLAY VYR_SCENARIO VYR_SCREEN VYR_SNAPSHOT_DIR; do
    grep -qF "$word" <<<"$page" || fail "the man page shows no $word"
done
media=$(bash --norc --noprofile -c 'source "$1"; COMP_WORDS=(vyr insert "$2" A: ""); COMP_CWORD=4; _vyr; echo "${COMPREPLY[*]}"' \
    completion "$ROOT/usr/share/bash-completion/completions/vyr" "$MACHINE")
[ "$media" = "$(sed -n 's/^\[medium \(.*\)\]$/\1/p' "$MACHINE/machine.ini" | tr '\n' ' ' | sed 's/ $//')" ] &&
    [ -n "$media" ] || fail "the completion offers the media: $media"

echo "== The package works from where it was unpacked: $(basename "$DEB"), $(du -k "$DEB" | cut -f1) KiB"
