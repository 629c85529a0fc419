// The page in headless Chromium against the native golden frames: the page runs the show at
// 160 x 120 with the clock stepping 50 ticks a frame, as the native end-to-end test does,
// hashes the frames at the golden ticks and posts its report; every hash must equal the
// native one, and the page must have drawn on the threads asked for.
//   node tests/web/page_test.mjs PAGE_DIR GOLDEN_FILE [THREADS | no-isolation]
// THREADS (default 1) goes into the address as threads=N; no-isolation serves the page
// without the isolation headers, where it must fall back to one thread. Exit status 0 when
// all holds, 1 otherwise, 77 when the page is not built.
import fs from 'node:fs';
import { pageMissing, pageReport } from '../../scripts/web-chromium.mjs';

const [pageDir, goldenFile, mode = '1'] = process.argv.slice(2);
if (!pageDir || !goldenFile || !(mode === 'no-isolation' || /^\d+$/.test(mode))) {
  console.error('usage: node tests/web/page_test.mjs PAGE_DIR GOLDEN_FILE [THREADS | no-isolation]');
  process.exit(2);
}
const missing = pageMissing(pageDir);
if (missing) {
  console.error(missing);
  process.exit(77);
}
const isolate = mode !== 'no-isolation';
const expectedThreads = isolate ? `threads ${mode}` : 'threads 1 (the page is not cross-origin isolated)';

// Rows "segment t tick hash".
const golden = fs
  .readFileSync(goldenFile, 'utf8')
  .split('\n')
  .filter((line) => line.trim() && !line.startsWith('#'))
  .map((line) => {
    const [segment, t, tick, hash] = line.trim().split(/\s+/);
    return { segment, t, tick: Number(tick), hash };
  });

let report;
try {
  const ticks = golden.map((g) => g.tick).join(',');
  const threads = isolate ? `&threads=${mode}` : '';
  report = await pageReport(pageDir, `autostart=1&size=160x120&sound=0&step=50&test=${ticks}${threads}`, { isolate });
} catch (error) {
  console.error(error.message);
  process.exit(1);
}

let failures = 0;
const threadsLine = (report.match(/^threads .*$/m) || ['no threads line'])[0];
if (threadsLine !== expectedThreads) failures++;
console.log(`${threadsLine}${threadsLine === expectedThreads ? '' : `  (expected "${expectedThreads}")`}`);
const found = new Map();
for (const match of report.matchAll(/^tick (\d+): ([0-9a-f]{16})$/gm)) found.set(Number(match[1]), match[2]);
for (const g of golden) {
  const hash = found.get(g.tick);
  if (hash !== g.hash) failures++;
  console.log(`segment ${g.segment} t ${g.t} (tick ${g.tick}): page ${hash || 'no frame'}, native ${g.hash}` +
              (hash === g.hash ? '' : '  DIFFERENT'));
}
console.log(failures ? `${failures} checks failed` : `all ${golden.length} frames identical`);
process.exit(failures ? 1 : 0);
