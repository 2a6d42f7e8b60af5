#!/bin/sh
# Seconds per move at a few levels, thinking as for a game move, over positions from the opening to
# the endgame; printed beside the levels' time limits. Levels that run a single iteration have no
# time-out in it and may take longer than their limit.
# usage: bench/level_times.sh [CLI] [THREADS] [LEVELS...]   (defaults: build/marovan-cli, 1, 1 10 20 24 28)
cli=${1:-build/marovan-cli}
threads=${2:-1}
shift 2 2>/dev/null
levels=${*:-1 10 20 24 28}
positions="lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1
lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3
ln1g3nl/1ks1gr3/1pp2sbp1/p2pppp1p/7P1/P1P1PPP1P/1P1P1S3/1BKSG2R1/LNG4NL b - 35
ln5nl/1r1gg1k2/4ppsp1/p2ps1p1p/1pP4P1/P3SPP1P/1PSPP4/2GKG1R2/LN5NL w BPb 36
2pg3nl/1+R3bgk1/p1+P2pspp/1p3sp2/1n1P1l1N1/1S2PSPP1/PPNGBP2P/1KG1+r4/L1P6 b LP 75
l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1"
for level in $levels; do
    echo "$positions" | while read -r sfen; do
        "$cli" search --game --level "$level" --threads "$threads" --hash 256 --sfen "$sfen" 2>/dev/null |
            sed -n 's/^info iterations \([0-9]*\) time_ms \([0-9]*\).*/\1 \2/p'
    done | awk -v level="$level" '
        BEGIN { split("0.05 0.05 0.05 0.05 0.05 0.05 0.05 0.052 0.058 0.063 0.07 0.077 0.084 0.091 0.097 0.12 0.145 0.17 0.24 0.34 0.47 0.66 0.93 1.3 1.82 2.55 3.57 5 7 9.6", limit, " ") }
        { n++; sum += $2; if ($2 > max) max = $2; it += $1 }
        END { printf "level %d limit_s %s mean_s %.3f max_s %.3f mean_iterations %.1f positions %d\n",
                     level, limit[level], sum / n / 1000, max / 1000, it / n, n }'
done
