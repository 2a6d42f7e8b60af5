#!/bin/sh
# Solves every problem of bench/mate-problems.tsv with marovan-cli mate and prints one line a
# problem: stated plies, the result line of the solver, and the source.
# usage: bench/mate_problems.sh [CLI] [SECONDS]   (defaults: build/marovan-cli, 10)
cli=${1:-build/marovan-cli}
seconds=${2:-10}
here=$(dirname "$0")
grep -v '^#' "$here/mate-problems.tsv" | while IFS="$(printf '\t')" read -r sfen plies source; do
    result=$("$cli" mate --sfen "$sfen" --time "$seconds" | tail -n 1)
    printf '%s\t%s\t%s\n' "$plies" "$result" "$source"
done
