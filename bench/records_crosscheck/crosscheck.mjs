// Compares the main line, result and start position that marovan-cli reads from every record of the
// corpus with what the npm library tsshogi reads from it.
//   node crosscheck.mjs MAROVAN_CLI CORPUS_DIR
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { importKIF, importKI2, importCSA, Move } from "tsshogi";

const [cli, dir] = process.argv.slice(2);
if (!cli || !dir) {
  console.error("usage: node crosscheck.mjs MAROVAN_CLI CORPUS_DIR");
  process.exit(2);
}

// Files where the two readers differ for a reason we stand by.
const explained = {
  "json-kifu-format_test_files_csa_illegal_win.csa":
    "%-ILLEGAL_ACTION: 後手's illegal action, so 先手 (to move) wins: 反則勝ち; tsshogi reads every ILLEGAL_ACTION as foulLose",
};

// tsshogi's game-end types as our internal texts.
function resultText(move) {
  if (move.type === "any") {
    if (move.name === "封じ手") return "中断"; // a sealed move is read as a suspension
    if (/^\d+手詰$/.test(move.name)) return "詰み";
    return "any:" + move.name;
  }
  return {
    resign: "投了", interrupt: "中断", impass: "持将棋", repetitionDraw: "千日手", mate: "詰み",
    timeout: "切れ負け", foulWin: "反則勝ち", foulLose: "反則負け", enteringOfKing: "入玉勝ち",
    draw: "引き分け", maxMoves: "引き分け", noMate: "", start: "",
  }[move.type] ?? move.type;
}

// The encodings our reader accepts, in the same order.
function decode(buf, name) {
  const strict = (enc) => { try { return new TextDecoder(enc, { fatal: true }).decode(buf); } catch { return null; } };
  if (buf[0] === 0xef && buf[1] === 0xbb && buf[2] === 0xbf) return strict("utf-8");
  if (/\.(kifu|ki2u)$/i.test(name)) return strict("utf-8");
  const first = buf.subarray(0, 200).toString("latin1").split(/[\r\n]/)[0].toLowerCase();
  const utf8 = strict("utf-8");
  if (/^[#']/.test(first) && /encoding=utf-?8/.test(first) && utf8 !== null) return utf8;
  const sjis = strict("shift_jis");
  if (utf8 !== null && sjis === null) return utf8;
  if (sjis !== null) return sjis;
  return strict("euc-jp");
}

function theirs(file) {
  const text = decode(fs.readFileSync(file), file);
  if (text === null) return { error: "undecodable" };
  const ext = path.extname(file).toLowerCase();
  const reader = ext.startsWith(".kif") ? importKIF : ext.startsWith(".ki2") ? importKI2 : importCSA;
  const r = reader(text);
  if (r instanceof Error) return { error: r.message };
  const moves = [];
  let result = "";
  for (const node of r.moves) {
    if (node.move instanceof Move) moves.push(node.move.usi);
    else if (node.ply > 0) result = resultText(node.move);
  }
  return { moves: moves.join(" "), result, sfen: r.initialPosition.sfen };
}

function ours(file) {
  const p = spawnSync(cli, ["record", file], { encoding: "utf8" });
  if (p.status !== 0) {
    const why = (p.stderr || "").trim().split("\n").filter((l) => l.trim()).slice(0, 3).join(" / ");
    return { error: why || `exit ${p.status}` };
  }
  const out = { moves: "", result: "", sfen: "" };
  for (const line of p.stdout.split("\n")) {
    if (line.startsWith("moves")) out.moves = line.slice(6);
    else if (line.startsWith("result ")) out.result = line.slice(7);
    else if (line.startsWith("開始局面: ")) out.sfen = line.slice("開始局面: ".length);
  }
  return out;
}

const counts = { same: 0, explained: 0, bothRefuse: 0, oursRefuse: 0, theirsRefuse: 0, differ: 0 };
for (const name of fs.readdirSync(dir).sort()) {
  const file = path.join(dir, name);
  const a = ours(file);
  const b = theirs(file);
  if (a.error && b.error) {
    counts.bothRefuse++;
    console.log(`both refuse   ${name}\n    ours: ${a.error}\n    tsshogi: ${b.error}`);
    continue;
  }
  if (a.error) {
    counts.oursRefuse++;
    console.log(`we refuse     ${name}\n    ours: ${a.error}`);
    continue;
  }
  if (b.error) {
    counts.theirsRefuse++;
    console.log(`tsshogi refuses ${name}: ${b.error}`);
    continue;
  }
  const diffs = [];
  if (a.moves !== b.moves) diffs.push(`moves\n      ours:    ${a.moves}\n      tsshogi: ${b.moves}`);
  if (a.result !== b.result) diffs.push(`result ours "${a.result}" tsshogi "${b.result}"`);
  if (a.sfen !== b.sfen) diffs.push(`start ours "${a.sfen}" tsshogi "${b.sfen}"`);
  if (diffs.length === 0) {
    counts.same++;
    console.log(`same          ${name} (${a.moves ? a.moves.split(" ").length : 0} moves, ${a.result || "no result"})`);
  } else if (explained[name]) {
    counts.explained++;
    console.log(`explained     ${name}: ${diffs.join("; ")}\n    why: ${explained[name]}`);
  } else {
    counts.differ++;
    console.log(`DIFFER        ${name}\n    ${diffs.join("\n    ")}`);
  }
}
console.log(
  `\n${counts.same} same, ${counts.explained} explained differences, ${counts.bothRefuse} refused by both, ` +
    `${counts.oursRefuse} refused by us only, ${counts.theirsRefuse} refused by tsshogi only, ${counts.differ} differ`,
);
process.exit(counts.differ > 0 || counts.theirsRefuse > 0 ? 1 : 0);
