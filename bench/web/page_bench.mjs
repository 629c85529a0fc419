// The page's speed in headless Chromium beside the native program's: the whole show in real
// time at each W x H on each thread count, the browser's frame limit off (so the figures
// show the headroom above 60), with the page's report of fps per segment and where a frame's
// time goes (the show's drawing, the canvas's conversion and upload, the wait for the next
// animation frame), and `virrtool bench` at the same size and threads beside it.
//   node bench/web/page_bench.mjs [PAGE_DIR] [WxH ...] [--threads 1,2] [--rounds N] [--virrtool PATH]
// Defaults: build-web, 1920x1080 2560x1440 3840x2160, threads 1 and 2, one round,
// build/virrtool (left out when missing). Each page run takes the show's length (about three
// minutes). On a busy machine give rounds: the thread counts take turns, round after round,
// and each segment keeps its best figure.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { pageMissing, pageReport } from '../../scripts/web-chromium.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at < 0 ? fallback : args.splice(at, 2)[1];
};
const threadCounts = option('--threads', '1,2').split(',').map(Number);
const rounds = Number(option('--rounds', '1'));
const virrtool = option('--virrtool', 'build/virrtool');
const pageDir = args.length && !/^\d+x\d+$/.test(args[0]) ? args.shift() : 'build-web';
const sizes = args.length ? args : ['1920x1080', '2560x1440', '3840x2160'];
const missing = pageMissing(pageDir);
if (missing) {
  console.error(missing);
  process.exit(1);
}
const haveVirrtool = fs.existsSync(virrtool);
if (!haveVirrtool) console.log(`(${virrtool} is missing: the page alone)`);

// Segment number to { fps, parts } from the page's report lines
// "segment S: F frames, X fps (drawing A ms, canvas B ms, waiting C ms a frame)".
function pageSegments(report) {
  const segments = new Map();
  for (const m of report.matchAll(/^segment (\d+): \d+ frames, ([\d.]+) fps \(drawing ([\d.]+) ms, canvas ([\d.]+) ms, waiting ([\d.]+) ms/gm))
    segments.set(Number(m[1]), { fps: Number(m[2]), parts: `${m[3]}/${m[4]}/${m[5]}` });
  return segments;
}
// Segment number to fps from virrtool bench's lines "segment S: N frames, T ms/frame, X fps".
function nativeSegments(size, threads) {
  const text = execFileSync(virrtool, ['bench', '--size', size, '--threads', String(threads)], { encoding: 'utf8' });
  const segments = new Map();
  for (const m of text.matchAll(/^segment (\d+): \d+ frames, [\d.]+ ms\/frame, ([\d.]+) fps/gm)) segments.set(Number(m[1]), Number(m[2]));
  return segments;
}

const pad = (text, width) => String(text).padEnd(width);
for (const size of sizes) {
  const [width, height] = size.split('x');
  const page = new Map(), native = new Map();
  for (const threads of threadCounts) page.set(threads, new Map()), native.set(threads, new Map());
  for (let round = 0; round < rounds; round++) {
    for (const threads of threadCounts) {
      const report = await pageReport(pageDir, `autostart=1&size=${size}&sound=0&report=1&threads=${threads}`, {
        timeoutMs: 900000,
        flags: ['--disable-frame-rate-limit', '--disable-gpu-vsync', `--window-size=${width},${height}`],
      });
      for (const [segment, s] of pageSegments(report)) {
        const best = page.get(threads).get(segment);
        if (!best || s.fps > best.fps) page.get(threads).set(segment, s);
      }
      if (!haveVirrtool) continue;
      for (const [segment, fps] of nativeSegments(size, threads))
        native.get(threads).set(segment, Math.max(fps, native.get(threads).get(segment) ?? 0));
    }
  }
  const [one, two] = threadCounts;
  console.log(`\n${size}: fps per segment (page: drawing/canvas/waiting ms a frame)`);
  let header = pad('', 11);
  for (const threads of threadCounts) header += pad(`page, ${threads} thread${threads > 1 ? 's' : ''}`, 30);
  if (two) header += pad(`page ${two}/${one}`, 10);
  if (haveVirrtool) for (const threads of threadCounts) header += pad(`virrtool, ${threads}`, 13);
  console.log(header);
  for (let segment = 1; segment <= 5; segment++) {
    let line = pad(`segment ${segment}`, 11);
    for (const threads of threadCounts) {
      const s = page.get(threads).get(segment);
      line += pad(s ? `${s.fps.toFixed(1)} (${s.parts})` : '-', 30);
    }
    if (two) {
      const a = page.get(one).get(segment), b = page.get(two).get(segment);
      line += pad(a && b ? (b.fps / a.fps).toFixed(2) : '-', 10);
    }
    if (haveVirrtool) for (const threads of threadCounts) line += pad((native.get(threads).get(segment) ?? '-').toString(), 13);
    console.log(line);
  }
}
