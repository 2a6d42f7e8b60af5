// The share of the fit's validation positions where an engine plays the teacher's move.
//
// node agree.mjs POSITIONS LABELS [--engine CMD] [--opt Name=Value ...] [--limit N] [--all]
//
// The engine (default build/marovan-usi at Level 10 on one thread without its book) is asked for its
// move in every validation position (the games `marovan-cli learn fit` keeps apart; --all takes every
// position) that has a labelled move; it prints how many of its moves are the teacher's. Run it with
// the data folder of the hand defaults and with that of the learned files to compare the two.
import { readFileSync } from "node:fs";
import { Engine, readPositions, isValidationGame } from "./usi.mjs";

function parseArgs(argv) {
  const here = new URL(".", import.meta.url).pathname;
  const o = { positions: null, labels: null, engine: `${here}../../build/marovan-usi`, opts: [], limit: Infinity, all: false };
  const rest = [];
  for (let i = 0; i < argv.length; i++) {
    const k = argv[i], v = argv[i + 1];
    switch (k) {
      case "--engine": o.engine = v; i++; break;
      case "--opt": o.opts.push(v); i++; break;
      case "--limit": o.limit = +v; i++; break;
      case "--all": o.all = true; break;
      default:
        if (k.startsWith("--")) throw new Error(`unknown argument ${k}`);
        rest.push(k);
    }
  }
  [o.positions, o.labels] = rest;
  if (!o.positions || !o.labels || rest.length !== 2) throw new Error("usage: agree POSITIONS LABELS [--engine CMD] [--opt N=V ...] [--limit N] [--all]");
  if (o.opts.length === 0) o.opts = ["Level=10", "Threads=1", "UseBook=false", "USI_Ponder=false"];
  return o;
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const teacher = new Map();
  for (const line of readFileSync(o.labels, "utf8").split("\n")) {
    const f = line.split("\t");
    if (f.length === 4 && f[2] !== "mate") teacher.set(f[0], f[3]);
  }
  const todo = readPositions(o.positions).filter((p) => teacher.has(p.key) && (o.all || isValidationGame(p.game)));
  const engine = new Engine(o.engine);
  engine.send("usi");
  await engine.until("usiok");
  for (const opt of o.opts) {
    const [name, value] = opt.split("=");
    engine.send(`setoption name ${name} value ${value}`);
  }
  engine.send("isready");
  await engine.until("readyok");
  engine.send("usinewgame");
  let asked = 0, same = 0;
  for (const p of todo) {
    if (asked >= o.limit) break;
    engine.send(`position sfen ${p.sfen}`);
    engine.send("go btime 0 wtime 0 byoyomi 600000");
    const move = (await engine.until("bestmove")).split(/\s+/)[1];
    asked++;
    if (move === teacher.get(p.key)) same++;
  }
  engine.send("quit");
  const share = asked ? same / asked : 0;
  const half = asked ? 1.96 * Math.sqrt((share * (1 - share)) / asked) : 0;
  console.log(`${same} of ${asked} positions: the teacher's move ${(100 * share).toFixed(1)} % ` +
              `(95 % interval ${(100 * (share - half)).toFixed(1)} .. ${(100 * (share + half)).toFixed(1)} %)`);
  process.exit(0);
}

main().catch((e) => { console.error(`agree: ${e.message}`); process.exit(1); });
