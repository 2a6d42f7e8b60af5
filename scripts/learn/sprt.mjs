// The sequential probability ratio test of a candidate (engine A of bench/match/match.mjs) against the
// files it would replace (engine B), over the results.tsv files of its matches.
//
// node sprt.mjs RESULTS_TSV... [--elo0 0] [--elo1 30] [--alpha 0.05] [--beta 0.05]
//
// Recounts wins, draws and losses of A (a results line: GAME \t BLACK \t WHITE \t WINNER \t REASON \t PLIES,
// WINNER "A", "B" or "draw") and prints the log-likelihood ratio of elo1 against elo0 with its bounds
// and the verdict: "H1" (A is stronger by elo1: accept), "H0" (reject) or "continue".
// The ratio is the normal approximation over the game scores (1, 1/2, 0), as engine testing uses it.
import { readFileSync } from "node:fs";

function parseArgs(argv) {
  const o = { files: [], elo0: 0, elo1: 30, alpha: 0.05, beta: 0.05 };
  for (let i = 0; i < argv.length; i++) {
    const k = argv[i], v = argv[i + 1];
    switch (k) {
      case "--elo0": o.elo0 = +v; i++; break;
      case "--elo1": o.elo1 = +v; i++; break;
      case "--alpha": o.alpha = +v; i++; break;
      case "--beta": o.beta = +v; i++; break;
      default:
        if (k.startsWith("--")) throw new Error(`unknown argument ${k}`);
        o.files.push(k);
    }
  }
  if (o.files.length === 0) throw new Error("usage: sprt RESULTS_TSV... [--elo0 E] [--elo1 E] [--alpha A] [--beta B]");
  return o;
}

const expected = (elo) => 1 / (1 + 10 ** (-elo / 400));

export function sprt(wins, draws, losses, o) {
  const n = wins + draws + losses;
  const lower = Math.log(o.beta / (1 - o.alpha)), upper = Math.log((1 - o.beta) / o.alpha);
  if (n === 0) return { llr: 0, lower, upper, verdict: "continue" };
  const mean = (wins + draws / 2) / n;
  const variance = (wins * (1 - mean) ** 2 + draws * (0.5 - mean) ** 2 + losses * mean ** 2) / n;
  const s0 = expected(o.elo0), s1 = expected(o.elo1);
  // No spread yet (every game the same): no evidence either way.
  const llr = variance > 0 ? ((s1 - s0) * (2 * mean - s0 - s1) * n) / (2 * variance) : 0;
  const verdict = llr >= upper ? "H1" : llr <= lower ? "H0" : "continue";
  return { llr, lower, upper, verdict };
}

function main() {
  const o = parseArgs(process.argv.slice(2));
  let wins = 0, draws = 0, losses = 0;
  for (const file of o.files) {
    for (const line of readFileSync(file, "utf8").split("\n")) {
      const f = line.split("\t");
      if (f.length < 4) continue;
      if (f[3] === "A") wins++;
      else if (f[3] === "B") losses++;
      else if (f[3] === "draw") draws++;
    }
  }
  const r = sprt(wins, draws, losses, o);
  console.log(`A +${wins} =${draws} -${losses} of ${wins + draws + losses}; ` +
              `LLR ${r.llr.toFixed(3)} in [${r.lower.toFixed(3)}, ${r.upper.toFixed(3)}] ` +
              `(elo0 ${o.elo0}, elo1 ${o.elo1}, alpha ${o.alpha}, beta ${o.beta}): ${r.verdict}`);
}

main();
