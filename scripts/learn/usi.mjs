// What the learning scripts share: a USI engine driven line by line, and the training-position file.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { readFileSync, writeFileSync, existsSync } from "node:fs";

export class Engine {
  constructor(command) {
    this.queue = [];
    this.waiter = null;
    this.proc = spawn("/bin/sh", ["-c", command], { stdio: ["pipe", "pipe", "ignore"] });
    this.proc.on("exit", () => { this.exited = true; this.wake(); });
    createInterface({ input: this.proc.stdout }).on("line", (line) => { this.queue.push(line.trim()); this.wake(); });
  }
  wake() { if (this.waiter) { const w = this.waiter; this.waiter = null; w(); } }
  send(line) { this.proc.stdin.write(line + "\n"); }
  async next() {
    while (this.queue.length === 0) {
      if (this.exited) throw new Error("the engine ended");
      await new Promise((resolve) => { this.waiter = resolve; });
    }
    return this.queue.shift();
  }
  async until(prefix) {
    for (;;) { const line = await this.next(); if (line.startsWith(prefix)) return line; }
  }
}

// The positions of a `marovan-cli learn extract` file: SFEN, result, game and key of each.
export function readPositions(path) {
  const out = [];
  for (const line of readFileSync(path, "utf8").split("\n")) {
    if (line === "" || line.startsWith("#")) continue;
    const f = line.split("\t");
    if (f.length !== 5) continue;
    out.push({ sfen: f[0], result: f[1], game: f[2], ply: +f[3], key: f[4] });
  }
  return out;
}

// gpsusi writes mates as scores beyond any material count (about 1148897 for a mate seen at once).
export const kMateScore = 30000;

// The keys a labels file (KEY \t DEPTH \t CP \t MOVE) already holds; a torn last line (a run stopped
// while writing) is cut off first.
export function labelledKeys(path) {
  const keys = new Set();
  if (!existsSync(path)) return keys;
  let text = readFileSync(path, "utf8");
  const end = text.lastIndexOf("\n") + 1;
  if (end !== text.length) {
    text = text.slice(0, end);
    writeFileSync(path, text);
  }
  for (const line of text.split("\n")) {
    const f = line.split("\t");
    if (f.length === 4) keys.add(f[0]);
  }
  return keys;
}

// The validation side of the fit's split: FNV-1a of the game's name, one game in `every` (as
// marovan-cli learn fit keeps them apart).
export function isValidationGame(game, every = 10) {
  let h = 1469598103934665603n;
  for (const byte of Buffer.from(game, "utf8")) h = ((h ^ BigInt(byte)) * 1099511628211n) & 0xffffffffffffffffn;
  return h % BigInt(every) === 0n;
}
