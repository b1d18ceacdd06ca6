#!/usr/bin/env bash
# One bounded run of a libFuzzer target, as a test of the sanitizer build:
#   run-fuzz.sh TARGET SECONDS WORKDIR [LIBFUZZER-OPTION...] -- CORPUS...
# New inputs go to WORKDIR/corpus (the committed corpus is only read), a
# crash to WORKDIR/crash-*; the final statistics end the output.
set -euo pipefail
target="$1" seconds="$2" work="$3"
shift 3
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
shift
mkdir -p "$work/corpus"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "${options[@]}" "$work/corpus" "$@"
