#!/bin/sh
# Nodes per second of marovan-cli search at one level on the reference positions: the start
# position, a tactical endgame and two middle games. Prints the info and result lines of each.
# usage: bench/search_nps.sh [CLI] [LEVEL]   (defaults: build/marovan-cli, 24)
cli=${1:-build/marovan-cli}
level=${2:-24}
for sfen in \
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1" \
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1" \
    "ln1g3nl/1ks1gr3/1pp2sbp1/p2pppp1p/7P1/P1P1PPP1P/1P1P1S3/1BKSG2R1/LNG4NL b - 35" \
    "ln5nl/1r1gg1k2/4ppsp1/p2ps1p1p/1pP4P1/P3SPP1P/1PSPP4/2GKG1R2/LN5NL w BPb 36"; do
    echo "sfen $sfen"
    "$cli" search --level "$level" --sfen "$sfen" | grep -E '^(info|bestmove)'
done
