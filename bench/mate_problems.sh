#!/bin/sh
# Solves every problem of bench/mate-problems.tsv with marovan-cli mate (the proof-number solver, one
# thread) and prints a table: stated plies, plies found, nodes, milliseconds and the source, then the
# count of problems solved with their stated length.
# usage: bench/mate_problems.sh [CLI] [SECONDS] [HASH_MB]   (defaults: build/marovan-cli, 60, 1024)
cli=${1:-build/marovan-cli}
seconds=${2:-60}
hash=${3:-1024}
here=$(dirname "$0")
tab=$(printf '\t')
printf 'stated\tfound\tnodes\ttime_ms\tsource\n'
grep -v '^#' "$here/mate-problems.tsv" | {
    total=0
    same=0
    while IFS="$tab" read -r sfen plies source; do
        result=$("$cli" mate --sfen "$sfen" --time "$seconds" --hash "$hash" --quiet | tail -n 1)
        # "mate PLIES nodes N time_ms T", or "nomate ..." / "timeout ..."
        set -- $result
        if [ "$1" = mate ]; then found=$2; nodes=$4; ms=$6; else found=$1; nodes=$3; ms=$5; fi
        printf '%s\t%s\t%s\t%s\t%s\n' "$plies" "$found" "$nodes" "$ms" "$source"
        total=$((total + 1))
        [ "$found" = "$plies" ] && same=$((same + 1))
    done
    printf 'stated length found: %d of %d\n' "$same" "$total"
}
