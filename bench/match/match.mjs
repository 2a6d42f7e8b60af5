// Plays two USI engines against each other: every move checked for legality, mate, repetition
// (with perpetual check), entering-king declarations, time and a move limit adjudicated.
//
// node match.mjs --a "CMD" --b "CMD" [--a-opt Name=Value ...] [--b-opt ...] [--games N]
//                [--time MS] [--byoyomi MS] [--inc MS] [--max-plies N] [--openings FILE] [--log DIR]
//                [--a-name NAME] [--b-name NAME] [--records DIR] [--a-black]
// Colours alternate game by game unless --a-black gives A the black pieces in every game.
// With --records each game is written there as a CSA record (gameNNNN.csa), the scores the engines
// reported for their moves beside it (gameNNNN.scores.tsv), and its result appended to results.tsv;
// a later run with the same folder skips the games already on record and counts them in.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { readFileSync, mkdirSync, writeFileSync, appendFileSync, existsSync, renameSync } from "node:fs";
import {
  Record, Color, JishogiDeclarationRule, JishogiDeclarationResult, judgeJishogiDeclaration, Square, PieceType,
  RecordMetadataKey, SpecialMoveType, exportCSA,
} from "tsshogi";

function parseArgs(argv) {
  const o = { a: null, b: null, aOpt: [], bOpt: [], games: 20, time: 10000, byoyomi: 1000, inc: 0,
              maxPlies: 320, openings: null, log: null, margin: 500,
              aName: "A", bName: "B", records: null, aBlack: false };
  for (let i = 0; i < argv.length; i++) {
    const k = argv[i], v = argv[i + 1];
    switch (k) {
      case "--a": o.a = v; i++; break;
      case "--b": o.b = v; i++; break;
      case "--a-opt": o.aOpt.push(v); i++; break;
      case "--b-opt": o.bOpt.push(v); i++; break;
      case "--games": o.games = +v; i++; break;
      case "--time": o.time = +v; i++; break;
      case "--byoyomi": o.byoyomi = +v; i++; break;
      case "--inc": o.inc = +v; i++; break;
      case "--max-plies": o.maxPlies = +v; i++; break;
      case "--openings": o.openings = v; i++; break;
      case "--log": o.log = v; i++; break;
      case "--margin": o.margin = +v; i++; break;
      case "--a-name": o.aName = v; i++; break;
      case "--b-name": o.bName = v; i++; break;
      case "--records": o.records = v; i++; break;
      case "--a-black": o.aBlack = true; break;
      default: throw new Error(`unknown argument ${k}`);
    }
  }
  if (!o.a || !o.b) throw new Error("--a and --b are required");
  return o;
}

class UsiEngine {
  constructor(name, command, options) {
    this.name = name;
    this.command = command;
    this.options = options;
    this.lines = [];
    this.waiters = [];
    this.proc = spawn("/bin/sh", ["-c", command], { stdio: ["pipe", "pipe", "inherit"] });
    this.exited = false;
    this.proc.on("exit", () => { this.exited = true; this.flush(); });
    this.seen = [];
    createInterface({ input: this.proc.stdout }).on("line", (line) => {
      if (line.startsWith("info") && / score /.test(line)) this.seen.push(line.trim());
      this.lines.push(line.trim());
      this.flush();
    });
  }
  send(line) { if (!this.exited) this.proc.stdin.write(line + "\n"); }
  flush() {
    for (const w of [...this.waiters]) {
      const i = this.lines.findIndex(w.match);
      if (i >= 0) {
        const line = this.lines[i];
        this.lines.splice(0, i + 1);
        this.waiters.splice(this.waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.resolve(line);
      } else if (this.exited) {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.resolve(null);
      }
    }
  }
  // Resolves with the first line matching, or null on time-out or exit.
  waitFor(match, timeoutMs) {
    return new Promise((resolve) => {
      const w = { match, resolve, timer: null };
      w.timer = setTimeout(() => { this.waiters.splice(this.waiters.indexOf(w), 1); resolve(null); }, timeoutMs);
      this.waiters.push(w);
      this.flush();
    });
  }
  async start() {
    this.send("usi");
    if (!(await this.waitFor((l) => l === "usiok", 60000))) throw new Error(`${this.name}: no usiok`);
    for (const opt of this.options) {
      const eq = opt.indexOf("=");
      this.send(`setoption name ${opt.slice(0, eq)} value ${opt.slice(eq + 1)}`);
    }
    await this.ready();
  }
  async ready() {
    this.lines = [];
    this.send("isready");
    if (!(await this.waitFor((l) => l === "readyok", 120000))) throw new Error(`${this.name}: no readyok`);
  }
  quit() { this.send("quit"); setTimeout(() => { if (!this.exited) this.proc.kill("SIGKILL"); }, 2000); }
}

// The score of the engine's last info line with one (side to move's view), or null.
function lastScore(lines) {
  for (let i = lines.length - 1; i >= 0; i--) {
    const m = / score (cp|mate) ([-+]?\d+)/.exec(lines[i]);
    if (!m) continue;
    const d = / depth (\d+)/.exec(lines[i]);
    return { kind: m[1], value: +m[2], depth: d ? +d[1] : 0 };
  }
  return null;
}

// Whether the side to move has any legal move (tried over every source and destination).
function hasLegalMove(position) {
  const froms = [];
  for (let f = 1; f <= 9; f++) for (let r = 1; r <= 9; r++) froms.push(new Square(f, r));
  const hand = [PieceType.ROOK, PieceType.BISHOP, PieceType.GOLD, PieceType.SILVER, PieceType.KNIGHT,
                PieceType.LANCE, PieceType.PAWN];
  for (const from of [...froms, ...hand]) {
    for (const to of froms) {
      const m = position.createMove(from, to);
      if (!m) continue;
      if (position.isValidMove(m) || position.isValidMove(m.withPromote())) return true;
    }
  }
  return false;
}

function colourName(c) { return c === Color.BLACK ? "black" : "white"; }

async function playGame(engines, opening, opt, log) {
  // engines[0] plays black.
  const record = new Record();
  const clocks = [opt.time, opt.time];
  const usiMoves = [];
  for (const u of opening) {
    const m = record.position.createMoveByUSI(u);
    if (!m || !record.position.isValidMove(m)) throw new Error(`bad opening move ${u}`);
    record.append(m);
    usiMoves.push(u);
  }
  for (const e of engines) { await e.ready(); e.send("usinewgame"); }
  const scores = [];
  const finish = (winner, reason, ending) => {
    if (ending) record.append(ending);
    return { winner, reason, plies: usiMoves.length, moves: usiMoves.join(" "), record, scores };
  };
  for (;;) {
    const side = record.position.color === Color.BLACK ? 0 : 1;
    const e = engines[side];
    if (usiMoves.length >= opt.maxPlies) return finish(-1, "move limit", SpecialMoveType.MAX_MOVES);
    const pos = usiMoves.length ? `position startpos moves ${usiMoves.join(" ")}` : "position startpos";
    e.send(pos);
    const go = opt.inc > 0
      ? `go btime ${clocks[0]} wtime ${clocks[1]} binc ${opt.inc} winc ${opt.inc}`
      : `go btime ${clocks[0]} wtime ${clocks[1]} byoyomi ${opt.byoyomi}`;
    const started = Date.now();
    e.seen = [];
    e.send(go);
    const allowed = clocks[side] + (opt.inc > 0 ? opt.inc : opt.byoyomi);
    const line = await e.waitFor((l) => l.startsWith("bestmove"), allowed + opt.margin + 5000);
    const used = Date.now() - started;
    const score = lastScore(e.seen);
    log.push(`${colourName(record.position.color)} ${e.name}: ${line} (${used} ms)`);
    if (!line) return finish(1 - side, `${e.name} sent no move (exited or hung)`, SpecialMoveType.TIMEOUT);
    if (used > allowed + opt.margin) return finish(1 - side, `${e.name} lost on time (${used} ms > ${allowed} ms)`, SpecialMoveType.TIMEOUT);
    clocks[side] = opt.inc > 0 ? clocks[side] - used + opt.inc : Math.max(0, clocks[side] - used);
    const usi = line.split(/\s+/)[1];
    if (usi === "resign") return finish(1 - side, `${e.name} resigned`, SpecialMoveType.RESIGN);
    if (usi === "win") {
      const result = judgeJishogiDeclaration(JishogiDeclarationRule.GENERAL27, record.position, record.position.color);
      if (result === JishogiDeclarationResult.WIN) {
        return finish(side, `${e.name} declared entering king`, SpecialMoveType.ENTERING_OF_KING);
      }
      return finish(1 - side, `${e.name} declared entering king wrongly`, SpecialMoveType.FOUL_LOSE);
    }
    const move = record.position.createMoveByUSI(usi);
    if (!move || !record.position.isValidMove(move)) {
      return finish(1 - side, `${e.name} played an illegal move ${usi}`, SpecialMoveType.FOUL_LOSE);
    }
    record.append(move);
    record.current.setElapsedMs(used);
    if (score) scores.push([usiMoves.length, e.name, score.kind, score.value, score.depth, usi].join("\t"));
    usiMoves.push(usi);
    if (record.position.checked && !hasLegalMove(record.position)) return finish(side, `${e.name} mated`, SpecialMoveType.MATE);
    if (record.getRepetitionCount(record.position) >= 4) {
      const perpetual = record.perpetualCheck;
      if (perpetual === null) return finish(-1, "repetition", SpecialMoveType.REPETITION_DRAW);
      const checker = perpetual === Color.BLACK ? 0 : 1;
      return finish(1 - checker, `${engines[checker].name} perpetual check`, SpecialMoveType.FOUL_WIN);
    }
  }
}

// The record first, then its line in results.tsv, so a run stopped in between plays that game again.
function saveRecord(opt, number, engines, winner, r) {
  const nameOf = (e) => (e.name === "A" ? opt.aName : opt.bName);
  r.record.metadata.setStandardMetadata(RecordMetadataKey.BLACK_NAME, nameOf(engines[0]));
  r.record.metadata.setStandardMetadata(RecordMetadataKey.WHITE_NAME, nameOf(engines[1]));
  const file = `${opt.records}/game${String(number).padStart(4, "0")}.csa`;
  writeFileSync(`${file}.tmp`, exportCSA(r.record));
  renameSync(`${file}.tmp`, file);
  // Each move's last reported score: ply before the move, engine, cp or mate, value, depth, move.
  if (r.scores.length) {
    const scoreFile = file.replace(/\.csa$/, ".scores.tsv");
    const lines = r.scores.map((l) => l.split("\t")).map(([ply, e, ...rest]) =>
      [ply, e === "A" ? opt.aName : opt.bName, ...rest].join("\t"));
    writeFileSync(`${scoreFile}.tmp`, lines.join("\n") + "\n");
    renameSync(`${scoreFile}.tmp`, scoreFile);
  }
  appendFileSync(`${opt.records}/results.tsv`,
                 [number, nameOf(engines[0]), nameOf(engines[1]), winner, r.reason, r.plies].join("\t") + "\n");
}

async function main() {
  const opt = parseArgs(process.argv.slice(2));
  const openings = opt.openings
    ? readFileSync(opt.openings, "utf8").split("\n").map((l) => l.trim()).filter((l) => l && !l.startsWith("#"))
        .map((l) => l.split(/\s+/))
    : [[]];
  const a = new UsiEngine("A", opt.a, opt.aOpt);
  const b = new UsiEngine("B", opt.b, opt.bOpt);
  await a.start();
  await b.start();
  const score = { A: 0, B: 0, draw: 0, illegal: 0, time: 0 };
  const count = (winner, reason) => {
    score[winner]++;
    if (/illegal/.test(reason)) score.illegal++;
    if (/on time|no move/.test(reason)) score.time++;
  };
  if (opt.log) mkdirSync(opt.log, { recursive: true });
  const done = new Map();
  if (opt.records) {
    mkdirSync(opt.records, { recursive: true });
    const results = `${opt.records}/results.tsv`;
    if (existsSync(results)) {
      for (const line of readFileSync(results, "utf8").split("\n").filter((l) => l)) {
        const [g, , , winner, reason] = line.split("\t");
        done.set(+g, { winner, reason });
      }
    }
  }
  for (let g = 0; g < opt.games; g++) {
    if (done.has(g + 1)) {
      count(done.get(g + 1).winner, done.get(g + 1).reason);
      continue;
    }
    const opening = openings[(opt.aBlack ? g : Math.floor(g / 2)) % openings.length];
    const engines = opt.aBlack || g % 2 === 0 ? [a, b] : [b, a];
    const log = [];
    const r = await playGame(engines, opening, opt, log);
    const winner = r.winner < 0 ? "draw" : engines[r.winner].name;
    count(winner, r.reason);
    console.log(`game ${g + 1}: black ${engines[0].name} white ${engines[1].name}: ` +
                `${winner === "draw" ? "draw" : winner + " wins"} (${r.reason}, ${r.plies} plies)`);
    if (opt.log) writeFileSync(`${opt.log}/game${g + 1}.txt`, `${log.join("\n")}\n\nmoves ${r.moves}\n`);
    if (opt.records) saveRecord(opt, g + 1, engines, winner, r);
  }
  a.quit();
  b.quit();
  console.log(`score A ${score.A} B ${score.B} draws ${score.draw} illegal ${score.illegal} time-losses ${score.time}`);
}

main().catch((e) => { console.error(e.message); process.exit(1); });
