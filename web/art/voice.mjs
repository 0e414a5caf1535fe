// Synthesises Nilo's 14 wordless voice clips: a robot "ni-lo" in each family's
// pitch contour, voiced only inside the syllable windows the pages use to move
// the mouth. Pure arithmetic, no randomness: two runs give identical bytes.
//
//   node web/art/voice.mjs --wav DIR [--opus DIR]
//
// --wav writes 24 kHz mono 16-bit WAVs (embedded in the core); --opus also
// writes Ogg Opus copies for the browser preview (needs opusenc).
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const RATE = 24000;
const FADE = Math.round(0.010 * RATE);

// name: [data bytes, family, variant, syllables [at ms, length ms]]
export const CLIPS = {
  hello: [139200, "hello", 0, [[40, 1090], [1490, 1270]]],
  hello2: [127680, "hello", 1, [[50, 1030], [1340, 1180]]],
  care: [116640, "care", 0, [[50, 860], [1480, 760]]],
  care2: [120480, "care", 1, [[50, 950], [1460, 920]]],
  curious: [98400, "curious", 0, [[40, 560], [1250, 670]]],
  curious2: [95520, "curious", 1, [[50, 580], [1200, 670]]],
  happy: [126720, "happy", 0, [[70, 320], [450, 480], [1210, 420], [1710, 750]]],
  happy2: [124320, "happy", 1, [[30, 260], [350, 430], [1190, 1270]]],
  sleepy: [138720, "sleepy", 0, [[50, 1060], [1540, 1180]]],
  sleepy2: [151680, "sleepy", 1, [[40, 1190], [1720, 1300]]],
  love: [142560, "love", 0, [[40, 980], [1500, 280], [1880, 980]]],
  love2: [129600, "love", 1, [[60, 890], [1510, 190], [1790, 790]]],
  surprised: [106080, "surprised", 0, [[30, 440], [800, 160], [1150, 930]]],
  surprised2: [101280, "surprised", 1, [[50, 480], [890, 130], [1100, 860]]],
};

// Pitch in Hz for syllable i of n at progress p (0..1) through it.
const CONTOURS = {
  hello: (i, n, p) => 430 * (1 - 0.08 * i) * (1 + 0.18 * Math.sin(Math.PI * p)),
  care: (i, n, p) => 230 * (1 - 0.06 * i) * (1 - 0.08 * p),
  curious: (i, n, p) => 300 * (1 + 0.2 * i) * (1 + 0.45 * p * p),
  happy: (i, n, p) => 400 * (i % 2 ? 1.25 : 1) * (1 + 0.12 * Math.sin(Math.PI * p)),
  sleepy: (i, n, p) => 290 * (1 - 0.12 * i) * (1 - 0.3 * p),
  love: (i, n, p) => 280 * (1 + 0.08 * Math.sin(Math.PI * p)) * (1 - 0.04 * i),
  surprised: (i, n, p) => (i === 0 ? 330 * (1 + 1.1 * Math.min(1, p * 3)) : 520 * (1 - 0.15 * p)),
};
const VIBRATO = { hello: 0.012, care: 0.008, curious: 0.01, happy: 0.015, sleepy: 0.006, love: 0.02, surprised: 0.01 };

// Formants of "ee" and "oh": F1, F2 in Hz.
const EE = [300, 2300];
const OH = [480, 850];

function resonator(freq, bandwidth) {
  const r = Math.exp((-Math.PI * bandwidth) / RATE);
  return { a1: 2 * r * Math.cos((2 * Math.PI * freq) / RATE), a2: r * r, g: 1 - r };
}

export function synthClip(name) {
  const [bytes, family, variant, syllables] = CLIPS[name];
  const n = bytes / 2;
  const out = new Float64Array(n);
  const contour = CONTOURS[family];
  const shift = variant ? 1.06 : 1;
  syllables.forEach(([atMs, lenMs], index) => {
    const start = Math.round((atMs * RATE) / 1000);
    const len = Math.round((lenMs * RATE) / 1000);
    // The first syllable glides "ee" to "oh" ("ni-"), the later ones stay near "oh" ("-lo").
    const from = index === 0 ? 0 : 0.6;
    const to = index === 0 ? 0.7 : 1;
    let phase = 0;
    let y1 = [0, 0];
    let y2 = [0, 0];
    for (let k = 0; k < len && start + k < n; k++) {
      const p = k / len;
      const t = (start + k) / RATE;
      const f0 = contour(index, syllables.length, p) * shift * (1 + VIBRATO[family] * Math.sin(2 * Math.PI * 5.5 * t));
      phase += f0 / RATE;
      phase -= Math.floor(phase);
      // A soft, band-limited buzz: harmonics below 5 kHz falling by 1/h.
      let src = 0;
      const harmonics = Math.min(24, Math.floor(5000 / f0));
      for (let h = 1; h <= harmonics; h++) src += Math.sin(2 * Math.PI * h * phase) / h;
      const mix = from + (to - from) * p;
      let sample = 0;
      for (let f = 0; f < 2; f++) {
        const freq = EE[f] + (OH[f] - EE[f]) * mix;
        const { a1, a2, g } = resonator(freq, f === 0 ? 90 : 140);
        const y = g * src + a1 * y1[f] - a2 * y2[f];
        y2[f] = y1[f];
        y1[f] = y;
        sample += f === 0 ? y : 0.6 * y;
      }
      // Light ring modulation gives the robot edge.
      sample *= 0.8 + 0.2 * Math.sin(2 * Math.PI * 70 * t);
      const fade = Math.min(1, k / FADE, (len - 1 - k) / FADE);
      const swell = 0.75 + 0.25 * Math.sin(Math.PI * p);
      out[start + k] = sample * fade * swell;
    }
  });
  let peak = 0;
  for (const v of out) peak = Math.max(peak, Math.abs(v));
  const scale = peak > 0 ? 0.7 / peak : 0;
  const samples = new Int16Array(n);
  for (let i = 0; i < n; i++) samples[i] = Math.trunc(Math.max(-1, Math.min(1, out[i] * scale)) * 32767);
  return samples;
}

export function wav(samples) {
  const data = samples.length * 2;
  const buf = Buffer.alloc(44 + data);
  buf.write("RIFF", 0, "ascii");
  buf.writeUInt32LE(36 + data, 4);
  buf.write("WAVE", 8, "ascii");
  buf.write("fmt ", 12, "ascii");
  buf.writeUInt32LE(16, 16);
  buf.writeUInt16LE(1, 20);
  buf.writeUInt16LE(1, 22);
  buf.writeUInt32LE(RATE, 24);
  buf.writeUInt32LE(RATE * 2, 28);
  buf.writeUInt16LE(2, 32);
  buf.writeUInt16LE(16, 34);
  buf.write("data", 36, "ascii");
  buf.writeUInt32LE(data, 40);
  for (let i = 0; i < samples.length; i++) buf.writeInt16LE(samples[i], 44 + 2 * i);
  return buf;
}

function main(argv) {
  const arg = (flag) => {
    const i = argv.indexOf(flag);
    return i >= 0 ? argv[i + 1] : undefined;
  };
  const wavDir = arg("--wav");
  const opusDir = arg("--opus");
  if (!wavDir) {
    console.error("usage: node web/art/voice.mjs --wav DIR [--opus DIR]");
    process.exit(2);
  }
  mkdirSync(wavDir, { recursive: true });
  if (opusDir) mkdirSync(opusDir, { recursive: true });
  for (const name of Object.keys(CLIPS)) {
    const file = join(wavDir, `${name}.wav`);
    writeFileSync(file, wav(synthClip(name)));
    if (opusDir) {
      // Fixed settings and no comment tags with dates keep the output stable.
      execFileSync("opusenc", ["--quiet", "--serial", "1", "--bitrate", "32", "--comp", "10", "--discard-comments", file, join(opusDir, `${name}.ogg`)]);
    }
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main(process.argv.slice(2));
