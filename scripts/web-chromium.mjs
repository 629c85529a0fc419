// Runs the page in headless Chromium and waits for its report (the page posts it when the
// show is done with what the address asked). Shared by the page's test and benchmark.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serveDirectory } from './web-server.mjs';

// Resolves to the report's text; rejects when Chromium fails or nothing comes within
// timeoutMs. `flags`: extra Chromium switches.
export async function pageReport(pageDir, query, { timeoutMs = 180000, flags = [] } = {}) {
  let reportReceived;
  const reported = new Promise((resolve) => { reportReceived = resolve; });
  const server = await serveDirectory(pageDir, 0, reportReceived);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'virr-chromium-'));
  const url = `http://127.0.0.1:${server.address().port}/index.html?${query}`;
  const chromium = spawn(
    process.env.CHROMIUM || 'chromium',
    ['--headless', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
     `--user-data-dir=${profile}`, ...flags, url],
    { stdio: ['ignore', 'ignore', 'pipe'], detached: true },
  );
  let log = '';
  chromium.stderr.on('data', (part) => { log = (log + part).slice(-4000); });
  let timer;
  const failed = new Promise((resolve, reject) => {
    chromium.on('error', (error) => reject(new Error(`cannot start chromium: ${error.message}`)));
    chromium.on('exit', (code) => reject(new Error(`chromium ended (${code}) before the page reported\n${log}`)));
    timer = setTimeout(() => reject(new Error(`no report from the page within ${timeoutMs / 1000} s\n${log}`)), timeoutMs);
  });
  try {
    return await Promise.race([reported, failed]);
  } finally {
    clearTimeout(timer);
    chromium.removeAllListeners('exit');
    try {
      process.kill(-chromium.pid, 'SIGKILL');  // the browser and its helper processes
    } catch (error) {
      // already gone
    }
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The files the page needs; a message naming the first one missing, or null.
export function pageMissing(pageDir) {
  for (const name of ['index.html', 'page.js', 'virrastel.js', 'virrastel.wasm', 'virr.dat']) {
    if (!fs.existsSync(path.join(pageDir, name))) {
      return `${path.join(pageDir, name)} is missing: build the page first (scripts/build-web)`;
    }
  }
  return null;
}
