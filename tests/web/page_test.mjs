// The page in headless Chromium against the native golden frames: the page runs the show at
// 160 x 120 with the clock stepping 50 ticks a frame, as the native end-to-end test does,
// hashes the frames at the golden ticks and posts its report; every hash must equal the
// native one.
//   node tests/web/page_test.mjs PAGE_DIR GOLDEN_FILE
// Exit status 0 when all frames are identical, 1 otherwise, 77 when the page is not built.
import fs from 'node:fs';
import { pageMissing, pageReport } from '../../scripts/web-chromium.mjs';

const [pageDir, goldenFile] = process.argv.slice(2);
if (!pageDir || !goldenFile) {
  console.error('usage: node tests/web/page_test.mjs PAGE_DIR GOLDEN_FILE');
  process.exit(2);
}
const missing = pageMissing(pageDir);
if (missing) {
  console.error(missing);
  process.exit(77);
}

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
  report = await pageReport(pageDir, `autostart=1&size=160x120&sound=0&step=50&test=${ticks}`);
} catch (error) {
  console.error(error.message);
  process.exit(1);
}

const found = new Map();
for (const match of report.matchAll(/^tick (\d+): ([0-9a-f]{16})$/gm)) found.set(Number(match[1]), match[2]);
let failures = 0;
for (const g of golden) {
  const hash = found.get(g.tick);
  if (hash !== g.hash) failures++;
  console.log(`segment ${g.segment} t ${g.t} (tick ${g.tick}): page ${hash || 'no frame'}, native ${g.hash}` +
              (hash === g.hash ? '' : '  DIFFERENT'));
}
console.log(failures ? `${failures} of ${golden.length} frames differ` : `all ${golden.length} frames identical`);
process.exit(failures ? 1 : 0);
