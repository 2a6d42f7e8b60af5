// Labels training positions from the teacher's own moves in games it played at a fixed depth
// (scripts/learn/teacher-games): each gameNNNN.scores.tsv line gives, for the position after PLY
// moves, the score and move of the engine's search there.
//
// node game-labels.mjs POSITIONS LABELS --depth N FOLDER...
//
// A position is labelled when its game (FOLDER's name / gameNNNN.csa, as `marovan-cli learn extract`
// names it) has a scores line at its ply from gpsusi at exactly the given depth; other positions are
// left for label.mjs. Labels are appended in label.mjs's format, skipping the keys LABELS holds.
import { appendFileSync, existsSync, readFileSync } from "node:fs";
import { basename, join } from "node:path";
import { readPositions, labelledKeys, kMateScore } from "./usi.mjs";

function parseArgs(argv) {
  const o = { depth: null, rest: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--depth") o.depth = +argv[++i];
    else if (argv[i].startsWith("--")) throw new Error(`unknown argument ${argv[i]}`);
    else o.rest.push(argv[i]);
  }
  if (o.rest.length < 3 || !(o.depth >= 4 && o.depth <= 10))
    throw new Error("usage: game-labels POSITIONS LABELS --depth N FOLDER...");
  return { positions: o.rest[0], labels: o.rest[1], depth: o.depth, folders: o.rest.slice(2) };
}

// PLY -> { kind, value, move } of gpsusi's searches at the depth, for one game's scores file.
function readScores(path, depth) {
  const byPly = new Map();
  if (!existsSync(path)) return byPly;
  for (const line of readFileSync(path, "utf8").split("\n")) {
    const [ply, engine, kind, value, d, move] = line.split("\t");
    if (move === undefined || engine !== "gpsusi" || +d !== depth) continue;
    byPly.set(+ply, { kind, value: +value, move });
  }
  return byPly;
}

function main() {
  const o = parseArgs(process.argv.slice(2));
  const done = labelledKeys(o.labels);
  const folderOf = new Map(o.folders.map((f) => [basename(f), f]));
  const scoresOf = new Map();
  let text = "", labelled = 0, mates = 0;
  for (const p of readPositions(o.positions)) {
    if (done.has(p.key)) continue;
    const [folder, file] = p.game.split("/");
    if (!folderOf.has(folder)) continue;
    if (!scoresOf.has(p.game))
      scoresOf.set(p.game, readScores(join(folderOf.get(folder), file.replace(/\.csa$/, ".scores.tsv")), o.depth));
    const s = scoresOf.get(p.game).get(p.ply);
    if (!s) continue;
    const mate = s.kind === "mate" || Math.abs(s.value) >= kMateScore;
    const blackToMove = p.sfen.split(" ")[1] === "b";
    text += `${p.key}\t${o.depth}\t${mate ? "mate" : String(blackToMove ? s.value : -s.value)}\t${s.move}\n`;
    done.add(p.key);
    labelled++;
    if (mate) mates++;
  }
  if (text) appendFileSync(o.labels, text);
  console.log(`labelled ${labelled} (mate ${mates}) from the games' own scores at depth ${o.depth}; ${done.size} labels in ${o.labels}`);
}

try { main(); } catch (e) { console.error(`game-labels: ${e.message}`); process.exit(1); }
