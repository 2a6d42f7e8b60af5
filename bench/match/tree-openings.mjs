// Prints start positions for data games from a few candidate moves per ply: every line that takes one
// candidate at each ply, where each move is legal where it is played, one line of USI moves each.
// Lines that reach the same position by another order are printed once. The lines come shuffled by a
// fixed seed, so that a run cut short still spreads over the openings.
//   node bench/match/tree-openings.mjs [--seed N] "PLY1 MOVES" "PLY2 MOVES" ... > openings.txt
import { Record } from "tsshogi";

function parseArgs(argv) {
  const o = { seed: 1, plies: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--seed") o.seed = +argv[++i];
    else o.plies.push(argv[i].split(/\s+/).filter(Boolean));
  }
  if (o.plies.length === 0 || o.plies.some((p) => p.length === 0) || !Number.isInteger(o.seed)) {
    console.error('usage: tree-openings.mjs [--seed N] "PLY1 MOVES" "PLY2 MOVES" ...');
    process.exit(2);
  }
  return o;
}

// Every legal line through the candidates, keyed by the position it reaches.
function lines(plies) {
  const found = new Map();
  const walk = (record, line) => {
    if (line.length === plies.length) {
      const key = record.position.sfen;
      if (!found.has(key)) found.set(key, line.join(" "));
      return;
    }
    for (const usi of plies[line.length]) {
      const move = record.position.createMoveByUSI(usi);
      if (!move || !record.position.isValidMove(move)) continue;
      record.append(move);
      walk(record, [...line, usi]);
      record.goBack();
      record.removeNextMove();
    }
  };
  walk(new Record(), []);
  return [...found.values()];
}

// A small linear congruential generator: the same seed gives the same order on every machine.
function shuffle(list, seed) {
  let state = seed >>> 0;
  const next = () => (state = (Math.imul(state, 1664525) + 1013904223) >>> 0);
  for (let i = list.length - 1; i > 0; i--) {
    const j = next() % (i + 1);
    [list[i], list[j]] = [list[j], list[i]];
  }
  return list;
}

const o = parseArgs(process.argv.slice(2));
const all = shuffle(lines(o.plies), o.seed);
console.log(`# ${all.length} lines: node bench/match/tree-openings.mjs --seed ${o.seed} ` +
  o.plies.map((p) => `"${p.join(" ")}"`).join(" "));
for (const line of all) console.log(line);
