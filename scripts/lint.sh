#!/bin/bash
# Style and static checks over every C++ file of src/, tools/, tests/, bench/,
# fuzz/ and web/ that git tracks or would add: clang-format in check mode with
# the repository's .clang-format, then clang-tidy with its .clang-tidy, each
# translation unit with the flags of its build; then ESLint over the
# JavaScript of web/ with web/eslint.config.js, from web/node_modules
# (`make web-tools` installs it; `make lint` does that first).
#
#   scripts/lint.sh BUILD_DIR   (BUILD_DIR holds compile_commands.json)
#
# Exit status 0 only when both are clean.
#
# With LINT_CACHE=DIR (`make check` sets it), clang-tidy skips a translation
# unit that it found clean before with the same source, the same project
# headers (all of them, generated ones too), the same compile commands, the
# same .clang-tidy and the same clang-tidy; DIR keeps a mark for each such
# clean run. `make lint` and `make test` run without it: everything, always.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/compile_commands.json" ]; then
    echo "usage: $0 BUILD_DIR   (configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

files=()
while IFS= read -r file; do
    [ -f "$file" ] && files+=("$file")  # skip files deleted but not yet committed
done < <(git ls-files --cached --others --exclude-standard -- src tools tests bench fuzz web |
    grep -E '\.(cpp|cc|cxx|h|hpp)$' | sort -u)
sources=()
for file in "${files[@]}"; do
    case "$file" in *.cpp | *.cc | *.cxx) sources+=("$file") ;; esac
done
if [ ${#files[@]} -eq 0 ]; then
    echo "lint: no C++ files found" >&2
    exit 1
fi

status=0

echo "lint: clang-format on ${#files[@]} files"
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "lint: clang-format wants changes above; apply them with: clang-format -i FILE..." >&2
    status=1
fi

# A source the build does not compile gets flags guessed from its
# neighbours; say so, since a guess can miss include paths.
for file in "${sources[@]}"; do
    if ! grep -qF "\"file\": \"$root/$file\"" "$build/compile_commands.json"; then
        echo "lint: note: $file is not in $build/compile_commands.json; clang-tidy guesses its flags"
    fi
done

# The cache's key of each source: what clang-tidy's findings depend on.
cache=${LINT_CACHE:-}
declare -A key
if [ -n "$cache" ]; then
    mkdir -p "$cache"
    headers=()
    for file in "${files[@]}"; do
        case "$file" in *.cpp | *.cc | *.cxx) ;; *) headers+=("$file") ;; esac
    done
    common=$({
        clang-tidy --version
        cat .clang-tidy "$build/compile_commands.json"
        sha256sum "${headers[@]}"
        find "$build" -name '*.h' -type f -print0 | sort -z | xargs -0 -r sha256sum
    } | sha256sum | cut -d' ' -f1)
    to_check=()
    for file in "${sources[@]}"; do
        key[$file]=$({ echo "$common"; sha256sum "$file"; } | sha256sum | cut -d' ' -f1)
        [ -f "$cache/${key[$file]}" ] || to_check+=("$file")
    done
    echo "lint: clang-tidy found $((${#sources[@]} - ${#to_check[@]})) translation units clean before, unchanged ($cache)"
else
    to_check=("${sources[@]}")
fi

echo "lint: clang-tidy on ${#to_check[@]} translation units ($jobs at a time)"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export build logs
# One log per file, printed whole when the file has findings.
if [ ${#to_check[@]} -gt 0 ]; then
    printf '%s\0' "${to_check[@]}" | xargs -0 -P "$jobs" -I{} sh -c '
        log="$logs/$(printf %s "$1" | tr / _).log"
        if ! clang-tidy -p "$build" --quiet "$1" >"$log" 2>&1; then
            echo "$1" >>"$logs/failed"
        fi' sh {}
fi
if [ -n "$cache" ]; then
    for file in "${to_check[@]}"; do
        grep -qxF "$file" "$logs/failed" 2>/dev/null || touch "$cache/${key[$file]}"
    done
fi
if [ -f "$logs/failed" ]; then
    while IFS= read -r file; do
        echo "---- $file"
        grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$logs/$(printf %s "$file" | tr / _).log" || true
    done < <(sort "$logs/failed")
    echo "lint: clang-tidy findings in $(wc -l <"$logs/failed") files" >&2
    status=1
fi

# Any finding fails, warnings too.
eslint=web/node_modules/.bin/eslint
if [ ! -x "$eslint" ]; then
    echo "lint: $eslint is missing: run make web-tools (npm ci in web/)" >&2
    status=1
else
    echo "lint: eslint over web/ ($("$eslint" --version))"
    if ! (cd web && node_modules/.bin/eslint --max-warnings 0 .); then
        echo "lint: eslint findings above" >&2
        status=1
    fi
fi

if [ "$status" -eq 0 ]; then
    echo "lint: clean"
fi
exit "$status"
