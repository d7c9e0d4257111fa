#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# Builds the Debian package from the default build, checks it (lintian, the
# desktop entry, the AppStream metainfo), and runs the installed program from
# a scratch root: --version, and a log synthesised and decoded.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default
rm -f "$build"/tappolog_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1)
deb=$(ls "$build"/tappolog_*.deb)
echo "package: $deb"
# lintian prints its findings; errors fail the run (warnings are shown).
lintian --fail-on error "$deb"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/io.github.tappolog.Tappolog.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/io.github.tappolog.Tappolog.metainfo.xml
"$root"/usr/bin/tappolog --version
decoded=$("$root"/usr/bin/tappolog synth "cq de dl1abc k" | "$root"/usr/bin/tappolog decode -)
[ "$decoded" = "CQ DE DL1ABC K" ] || { echo "decoded '$decoded'"; exit 1; }
echo "installed program decodes: $decoded"
