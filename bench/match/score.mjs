// The share of engine A in a results.tsv of match.mjs (a win 1, a draw 0.5) with its 95 % interval
// (normal approximation over the games' scores).
//   node score.mjs RESULTS_TSV
import { readFileSync } from "node:fs";

const rows = readFileSync(process.argv[2], "utf8").split("\n").filter((l) => l).map((l) => l.split("\t"));
const scores = rows.map(([, , , winner]) => (winner === "A" ? 1 : winner === "draw" ? 0.5 : 0));
const n = scores.length;
const mean = scores.reduce((s, x) => s + x, 0) / n;
const variance = scores.reduce((s, x) => s + (x - mean) ** 2, 0) / n;
const half = 1.96 * Math.sqrt(variance / n);
const count = (w) => rows.filter((r) => r[3] === w).length;
console.log(`A ${count("A")} B ${count("B")} draws ${count("draw")} of ${n}: ` +
            `A scores ${mean.toFixed(3)}, 95 % interval [${(mean - half).toFixed(3)}, ${(mean + half).toFixed(3)}]`);
