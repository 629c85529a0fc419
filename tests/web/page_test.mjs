// The page in headless Chromium against the native golden frames: the page runs the show at
// 160 x 120 with the clock stepping 50 ticks a frame, as the native end-to-end test does,
// hashes the frames at the golden ticks and posts its report; every hash must equal the
// native one.
//   node tests/web/page_test.mjs PAGE_DIR GOLDEN_FILE
// Exit status 0 when all frames are identical, 1 otherwise, 77 when the page is not built.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serveDirectory } from '../../scripts/web-server.mjs';

const [pageDir, goldenFile] = process.argv.slice(2);
const TIMEOUT_MS = 180000;

if (!pageDir || !goldenFile) {
  console.error('usage: node tests/web/page_test.mjs PAGE_DIR GOLDEN_FILE');
  process.exit(2);
}
for (const name of ['index.html', 'page.js', 'virrastel.js', 'virrastel.wasm', 'virr.dat']) {
  if (!fs.existsSync(path.join(pageDir, name))) {
    console.error(`${path.join(pageDir, name)} is missing: build the page first (scripts/build-web)`);
    process.exit(77);
  }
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

let chromium = null;
let profile = null;
function finish(status) {
  if (chromium && chromium.exitCode === null) {
    try {
      process.kill(-chromium.pid, 'SIGKILL');  // the browser and its helpers
    } catch (error) {
      // already gone
    }
  }
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  process.exit(status);
}

function check(report) {
  const found = new Map();
  for (const match of report.matchAll(/^tick (\d+): ([0-9a-f]{16})$/gm)) found.set(Number(match[1]), match[2]);
  let failures = 0;
  for (const g of golden) {
    const hash = found.get(g.tick);
    const same = hash === g.hash;
    if (!same) failures++;
    console.log(`segment ${g.segment} t ${g.t} (tick ${g.tick}): page ${hash || 'no frame'}, native ${g.hash}${same ? '' : '  DIFFERENT'}`);
  }
  console.log(failures ? `${failures} of ${golden.length} frames differ` : `all ${golden.length} frames identical`);
  return failures === 0;
}

const server = await serveDirectory(pageDir, 0, (report) => {
  server.close();
  finish(check(report) ? 0 : 1);
});
const ticks = golden.map((g) => g.tick).join(',');
const url = `http://127.0.0.1:${server.address().port}/index.html?autostart=1&size=160x120&sound=0&step=50&test=${ticks}`;
profile = fs.mkdtempSync(path.join(os.tmpdir(), 'virr-chromium-'));
chromium = spawn(
  process.env.CHROMIUM || 'chromium',
  ['--headless', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
   `--user-data-dir=${profile}`, url],
  { stdio: ['ignore', 'ignore', 'pipe'], detached: true },
);
let browserLog = '';
chromium.stderr.on('data', (part) => { browserLog = (browserLog + part).slice(-4000); });
chromium.on('error', (error) => {
  console.error(`cannot start chromium: ${error.message}`);
  finish(1);
});
chromium.on('exit', (code) => {
  console.error(`chromium ended (${code}) before the page reported\n${browserLog}`);
  finish(1);
});
setTimeout(() => {
  console.error(`no report from the page within ${TIMEOUT_MS / 1000} s\n${browserLog}`);
  finish(1);
}, TIMEOUT_MS);
