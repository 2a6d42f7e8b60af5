#!/bin/sh
# Installs tsshogi here (node_modules is not committed) and compares our record readers with it over
# the corpus. Usage: run.sh [MAROVAN_CLI] [CORPUS_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../../build/marovan-cli}
corpus=${2:-$here/../../../shared/corpus/records/public}
cd "$here"
[ -d node_modules/tsshogi ] || npm install --no-audit --no-fund --silent
exec node crosscheck.mjs "$cli" "$corpus"
