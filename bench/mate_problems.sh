#!/bin/sh
# Solves every problem of bench/mate-problems.tsv with marovan-cli mate (the proof-number solver, one
# thread) and prints a table: stated plies, plies found, nodes, milliseconds and the source, then the
# count of problems solved with their stated length. Then, for the question whether the game search
# would gain from the solver at the root, both mate searches get a game's mate budget (GAME_SECONDS)
# on every problem up to 21 plies: the alpha-beta mate search the game uses now and the solver.
# usage: bench/mate_problems.sh [CLI] [SECONDS] [HASH_MB] [GAME_SECONDS]
#        (defaults: build/marovan-cli, 60, 1024, 2)
cli=${1:-build/marovan-cli}
seconds=${2:-60}
hash=${3:-1024}
game=${4:-2}
here=$(dirname "$0")
tab=$(printf '\t')

# One solve: prints "FOUND NODES MS" (FOUND is the plies, nomate or timeout).
solve() {
    result=$("$cli" mate --sfen "$1" --time "$2" --hash "$hash" --quiet $3 | tail -n 1)
    # "mate PLIES nodes N time_ms T", or "nomate nodes N time_ms T" / "timeout nodes N time_ms T"
    set -- $result
    if [ "$1" = mate ]; then echo "$2 $4 $6"; else echo "$1 $3 $5"; fi
}

printf 'stated\tfound\tnodes\ttime_ms\tsource\n'
grep -v '^#' "$here/mate-problems.tsv" | {
    total=0
    same=0
    while IFS="$tab" read -r sfen plies source; do
        set -- $(solve "$sfen" "$seconds")
        printf '%s\t%s\t%s\t%s\t%s\n' "$plies" "$1" "$2" "$3" "$source"
        total=$((total + 1))
        [ "$1" = "$plies" ] && same=$((same + 1))
    done
    printf 'stated length found: %d of %d\n' "$same" "$total"
}

printf '\nwithin %s s a problem (up to 21 plies): solved, total ms\n' "$game"
grep -v '^#' "$here/mate-problems.tsv" | {
    ab=0 abms=0 pn=0 pnms=0
    while IFS="$tab" read -r sfen plies source; do
        [ "$plies" -gt 21 ] && continue
        set -- $(solve "$sfen" "$game" --alphabeta)
        case "$1" in [0-9]*) ab=$((ab + 1)) ;; esac
        abms=$((abms + $3))
        set -- $(solve "$sfen" "$game")
        case "$1" in [0-9]*) pn=$((pn + 1)) ;; esac
        pnms=$((pnms + $3))
    done
    printf 'alpha-beta mate search\t%d\t%d\n' "$ab" "$abms"
    printf 'proof-number solver\t%d\t%d\n' "$pn" "$pnms"
}
