#!/usr/bin/env bash
# Runs every problem of bench/mate-problems.tsv through the evaluation breakdown, the node analysis and
# a level-24 search; meant for a sanitizer build (cmake -DMAROVAN_SANITIZE=address,undefined), where a
# fault stops the program. Prints a line for each fault and then the totals.
# usage: bench/mate_problems_sweep.sh [CLI] [DATA]   (defaults: build-asan/marovan-cli, data)
cli=${1:-build-asan/marovan-cli}
data=${2:-data}
here=$(dirname "$0")
export ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
err=$(mktemp)
n=0
faults=0
while IFS="$(printf '\t')" read -r sfen plies source; do
    case "$sfen" in \#* | "") continue ;; esac
    n=$((n + 1))
    for cmd in eval analyse "search --level 24"; do
        # shellcheck disable=SC2086
        "$cli" $cmd --sfen "$sfen" --data "$data" >/dev/null 2>"$err"
        if grep -q "ERROR: AddressSanitizer\|runtime error" "$err"; then
            faults=$((faults + 1))
            printf 'fault in %s: %s (%s)\n' "$cmd" "$sfen" "$source"
            grep -m 5 "ERROR: AddressSanitizer\|runtime error\|#[0-9] " "$err"
        fi
    done
done <"$here/mate-problems.tsv"
rm -f "$err"
echo "positions $n faults $faults"
