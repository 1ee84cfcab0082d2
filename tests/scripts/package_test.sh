#!/usr/bin/env bash
# package_test.sh BUILD: scripts/package makes a Debian package of the built tree BUILD; it
# unpacks into a scratch root with the programs, manual pages, units, schema and examples; its
# programs run from there; and the units pass systemd-analyze verify.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

QOVREL_PACKAGE_BUILD=$BUILD "$ROOT/scripts/package" "$TMP/out"
mapfile -t debs < <(find "$TMP/out" -maxdepth 1 -name 'qovrel_*.deb')
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single package in $TMP/out: $(ls "$TMP/out")"
DEB=${debs[0]}
S=$TMP/root
dpkg-deb -x "$DEB" "$S"

for f in usr/bin/qovrel usr/bin/qovrel-searchd usr/bin/qovrel-peer \
         usr/share/man/man1/qovrel.1.gz usr/share/man/man8/qovrel-searchd.8.gz usr/share/man/man1/qovrel-peer.1.gz \
         usr/lib/systemd/system/qovrel@.service usr/lib/systemd/system/qovrel-searchd.service \
         usr/share/qovrel/schema/tarsim.sql usr/share/qovrel/schema/demo.sql \
         usr/share/qovrel/example/Setting.ini usr/share/qovrel/example/opcode.ini \
         usr/share/doc/qovrel/operations.md etc/default/qovrel-searchd; do
    [[ -e "$S/$f" ]] || fail "the package lacks /$f"
done
for p in qovrel qovrel-searchd qovrel-peer; do
    [[ -x "$S/usr/bin/$p" ]] || fail "/usr/bin/$p is not executable"
done

# The control part: dependencies found from the programs, the driver, the maintainer scripts.
info=$(dpkg-deb -I "$DEB")
grep -q '^ Depends:.*odbc-mariadb' <<<"$info" || fail "no dependency on the database driver: $info"
grep -q '^ Depends:.*libqt6network6' <<<"$info" || fail "no dependency found from the programs: $info"
dpkg-deb --ctrl-tarfile "$DEB" | tar -t | grep -q 'postinst$' || fail "no postinst"
[[ "$(dpkg-deb -f "$DEB" Package)" == qovrel ]] || fail "package name"

# The programs run from the scratch root, and the manual pages carry their options.
export ASAN_OPTIONS=detect_leaks=0
"$S/usr/bin/qovrel" --version | grep -q '^qovrel [0-9]' || fail "qovrel --version"
"$S/usr/bin/qovrel-searchd" --version | grep -q '^qovrel-searchd [0-9]' || fail "qovrel-searchd --version"
zcat "$S/usr/share/man/man1/qovrel.1.gz" | grep -q 'metrics' || fail "qovrel(1) lacks --metrics"
zcat "$S/usr/share/man/man8/qovrel-searchd.8.gz" | grep -q 'set\\*\?-password' || fail "qovrel-searchd(8) lacks --set-password"
zcat "$S/usr/share/man/man1/qovrel-peer.1.gz" | grep -q 'line\\*\?-breaks' || fail "qovrel-peer(1) lacks --line-breaks"

# The units, verified against this machine's units beside the package's files.
V=$TMP/verify
mkdir -p "$V/usr/lib/systemd/system" "$V/etc"
cp -rn /lib/systemd/system/. "$V/usr/lib/systemd/system/" 2>/dev/null || true
cp -r "$S/usr" "$S/etc" "$V/"
for unit in qovrel@1.service qovrel@12.service qovrel-searchd.service; do
    out=$(systemd-analyze verify --man=no --root="$V" "$unit" 2>&1) || fail "systemd-analyze verify $unit: $out"
    [[ -z "$out" ]] || fail "systemd-analyze verify $unit warns: $out"
done
grep -q '^Restart=on-failure' "$S/usr/lib/systemd/system/qovrel@.service" || fail "no restart on failure"
for unit in qovrel@.service qovrel-searchd.service; do
    for key in User=qovrel ProtectSystem=strict ProtectHome=yes NoNewPrivileges=yes PrivateTmp=yes; do
        grep -qx "$key" "$S/usr/lib/systemd/system/$unit" || fail "$unit lacks $key"
    done
done
echo "PASS: $(basename "$DEB")"
