// Labels training positions with gpsusi's score and move at a fixed LimitDepth.
//
// node label.mjs POSITIONS LABELS [--depth N] [--engine CMD] [--limit N]
//
// POSITIONS is the file of `marovan-cli learn extract` (SFEN \t r \t GAME \t PLY \t KEY). Each line of
// LABELS is KEY \t DEPTH \t CP \t BESTMOVE, CP in centipawns (a pawn = 100) from 先手's view, or "mate"
// when the engine saw a mate: such positions are kept out of the fit but not searched again. Every
// label is appended as soon as it is known, so the script can be stopped at any moment; a later run
// skips the keys LABELS holds (at any depth: one file is one depth).
import { appendFileSync } from "node:fs";
import { Engine, readPositions, labelledKeys, kMateScore } from "./usi.mjs";

function parseArgs(argv) {
  const o = { positions: null, labels: null, depth: 6, engine: "/usr/games/gpsusi", limit: Infinity };
  const rest = [];
  for (let i = 0; i < argv.length; i++) {
    const k = argv[i], v = argv[i + 1];
    switch (k) {
      case "--depth": o.depth = +v; i++; break;
      case "--engine": o.engine = v; i++; break;
      case "--limit": o.limit = +v; i++; break;
      default:
        if (k.startsWith("--")) throw new Error(`unknown argument ${k}`);
        rest.push(k);
    }
  }
  [o.positions, o.labels] = rest;
  if (!o.positions || !o.labels || rest.length !== 2) throw new Error("usage: label POSITIONS LABELS [--depth N] [--engine CMD] [--limit N]");
  if (!(o.depth >= 4 && o.depth <= 10)) throw new Error("--depth must be 4..10 (gpsusi's LimitDepth)");
  return o;
}

// The last score of the search and its move, from the side to move's view.
async function search(engine, sfen) {
  engine.send(`position sfen ${sfen}`);
  // LimitDepth ends the search; the byoyomi only has to be longer than any depth-limited search.
  engine.send("go btime 0 wtime 0 byoyomi 600000");
  let score = null, mate = false;
  for (;;) {
    const line = await engine.next();
    if (line.startsWith("info ")) {
      const m = / score (cp|mate) (\S+)/.exec(line);
      if (m) { mate = m[1] === "mate"; score = +m[2]; }
    } else if (line.startsWith("bestmove")) {
      const move = line.split(/\s+/)[1] ?? "resign";
      if (move === "resign" || move === "win" || score === null || Math.abs(score) >= kMateScore) mate = true;
      return { score, mate, move };
    }
  }
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const done = labelledKeys(o.labels);
  const todo = readPositions(o.positions).filter((p) => !done.has(p.key));
  const engine = new Engine(o.engine);
  engine.send("usi");
  await engine.until("usiok");
  for (const opt of [`LimitDepth value ${o.depth}`, "Thread value 1", "UsiOutputPawnValue value 100", "BookDepth value 0"])
    engine.send(`setoption name ${opt}`);
  engine.send("isready");
  await engine.until("readyok");
  engine.send("usinewgame");

  let labelled = 0, mates = 0;
  const started = Date.now();
  let stopping = false;
  process.on("SIGINT", () => { stopping = true; });
  process.on("SIGTERM", () => { stopping = true; });
  for (const p of todo) {
    if (stopping || labelled >= o.limit) break;
    const r = await search(engine, p.sfen);
    const blackToMove = p.sfen.split(" ")[1] === "b";
    const cp = r.mate ? "mate" : String(blackToMove ? r.score : -r.score);
    appendFileSync(o.labels, `${p.key}\t${o.depth}\t${cp}\t${r.move}\n`);
    labelled++;
    if (r.mate) mates++;
    if (labelled % 100 === 0) process.stderr.write(`${labelled}/${todo.length}\r`);
  }
  engine.send("quit");
  const seconds = (Date.now() - started) / 1000;
  const total = done.size + labelled;
  console.log(`labelled ${labelled} (mate ${mates}) at LimitDepth ${o.depth} in ${seconds.toFixed(0)} s` +
              `, ${labelled ? (seconds / labelled).toFixed(3) : "-"} s a position; ${total} labels in ${o.labels}` +
              `, ${todo.length - labelled} left`);
  process.exit(0);
}

main().catch((e) => { console.error(`label: ${e.message}`); process.exit(1); });
