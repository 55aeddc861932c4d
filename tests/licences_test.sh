#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file names its licence at its top (NOTICE says which files are under which):
# glibc's sine and arctangent under the LGPL, everything else under MIT. Lists every file that
# does not.
#
# Usage: licences_test.sh REPOSITORY
set -euo pipefail
cd "$1"

broken=0
while IFS= read -r -d '' file; do
  file=${file#./}
  case "$file" in
    third_party/glibc-libm/*) want=LGPL-2.1-or-later ;;
    *) want=MIT ;;
  esac
  if ! head -n 3 "$file" | grep -q "SPDX-License-Identifier: $want\b"; then
    echo "$file: no 'SPDX-License-Identifier: $want' line at its top"
    broken=1
  fi
done < <(find . \( -name '.git' -o -name 'build*' -o -name node_modules \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.tbl' -o -name '*.sh' -o -name '*.py' \
  -o -name '*.js' -o -name 'CMakeLists.txt' -o -name '*.cmake' -o -name '*.html.in' \
  -o -name '*.cmake.in' -o -path './.ci/run' \) -print0)
exit "$broken"
