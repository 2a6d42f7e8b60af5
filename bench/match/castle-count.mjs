// Counts the games of a records folder in which one side built a wanted castle: a form of one of the
// wanted groups scores above the threshold (177 by default) for that side at some position up to the
// given ply. Start forms (the first steps toward a castle) do not count: a castle is built when the
// finished form scores. Scores come from `marovan-cli forms`, so they are the program's own castle scores.
//
// node castle-count.mjs --cli PATH [--data DIR] --groups "G1,G2" [--side black|white] [--plies 60]
//                       [--threshold 177] RECORDS_DIR
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { importCSA } from "tsshogi";

function parseArgs(argv) {
  const o = { cli: null, data: null, groups: [], side: "black", plies: 60, threshold: 177, dir: null };
  for (let i = 0; i < argv.length; i++) {
    const k = argv[i], v = argv[i + 1];
    switch (k) {
      case "--cli": o.cli = v; i++; break;
      case "--data": o.data = v; i++; break;
      case "--groups": o.groups = v.split(","); i++; break;
      case "--side": o.side = v; i++; break;
      case "--plies": o.plies = +v; i++; break;
      case "--threshold": o.threshold = +v; i++; break;
      default: o.dir = k;
    }
  }
  if (!o.cli || !o.dir || o.groups.length === 0) throw new Error("--cli, --groups and a folder are required");
  return o;
}

// Every form's castle score for both sides after the given moves: [{ name, group, black, white }].
function formScores(opt, moves) {
  const args = ["forms", "--moves", ...moves];
  if (opt.data) args.push("--data", opt.data);
  const out = execFileSync(opt.cli, moves.length ? args : args.filter((a) => a !== "--moves"), { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  const groupOf = new Map();
  const startForms = new Set();
  for (const m of out.matchAll(/Name:(\S+) GroupID:\d+ Group:(\S+) .*StartForm:(\d)/g)) {
    groupOf.set(m[1], m[2]);
    if (m[3] === "1") startForms.add(m[1]);
  }
  const scores = [];
  for (const m of out.matchAll(/^(\S+) 先手:(-?\d+) 後手:(-?\d+)$/gm)) {
    if (startForms.has(m[1])) continue;
    scores.push({ name: m[1], group: groupOf.get(m[1]), black: +m[2], white: +m[3] });
  }
  return scores;
}

function main() {
  const opt = parseArgs(process.argv.slice(2));
  const files = readdirSync(opt.dir).filter((f) => f.endsWith(".csa")).sort();
  let built = 0;
  for (const f of files) {
    const record = importCSA(readFileSync(`${opt.dir}/${f}`, "utf8"));
    if (record instanceof Error) throw new Error(`${f}: ${record.message}`);
    const moves = record.moves.slice(1).filter((n) => "usi" in n.move).map((n) => n.move.usi);
    let best = { score: -Infinity, ply: 0, name: "" };
    for (let ply = 0; ply <= Math.min(opt.plies, moves.length); ply++) {
      for (const s of formScores(opt, moves.slice(0, ply))) {
        if (!opt.groups.includes(s.group)) continue;
        const score = opt.side === "black" ? s.black : s.white;
        if (score > best.score) best = { score, ply, name: s.name };
      }
      if (best.score > opt.threshold) break;
    }
    const ok = best.score > opt.threshold;
    if (ok) built++;
    console.log(`${f}: ${ok ? "built" : "not built"} (best ${best.name} ${best.score} at ply ${best.ply})`);
  }
  console.log(`castles built by ply ${opt.plies}: ${built} of ${files.length} games`);
}

main();
