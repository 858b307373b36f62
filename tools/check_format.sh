#!/usr/bin/env bash
# Fails, naming each file and line, when clang-format (the repo's .clang-format) would change a C++
# source of src/, tests/, bench/ or tools/. CLANG_FORMAT names another binary.
set -euo pipefail
cd "$(dirname "$0")/.."
cf=${CLANG_FORMAT:-clang-format}
if ! command -v "$cf" >/dev/null; then
    echo "check_format: $cf is not installed" >&2
    exit 2
fi
mapfile -d '' files < <(find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ ${#files[@]} -eq 0 ] && exit 0
"$cf" --dry-run -Werror "${files[@]}"
