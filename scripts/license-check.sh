#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
#
# Every source, script and CMake file we keep names its licence near the top:
# prints the ones that do not and fails, so a new file without it fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while IFS= read -r -d '' file; do
    if ! head -n 5 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
        echo "no SPDX-License-Identifier line in the first five lines: $file"
        missing=1
    fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.sh' '*.cmake' '*CMakeLists.txt' \
    '*.bash-completion' '*.1' '*.desktop' '.ci/run')
exit $missing
