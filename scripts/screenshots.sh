#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# Remakes the README's screenshots from the program's own windows (on the
# offscreen platform: no display needed) into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target make_screenshots
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen build/default/make_screenshots docs/screenshots 2>/dev/null
