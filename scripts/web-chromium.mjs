// Runs the page in headless Chromium and waits for its report (the page posts it when the
// show is done with what the address asked). Shared by the page's test and benchmark.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serveDirectory } from './web-server.mjs';

// Resolves to the report's text; rejects when Chromium fails or nothing comes within
// timeoutMs. `flags`: extra Chromium switches; `isolate`: false serves the page without the
// isolation headers (one thread).
export async function pageReport(pageDir, query, { timeoutMs = 180000, flags = [], isolate = true } = {}) {
  let reportReceived;
  const reported = new Promise((resolve) => { reportReceived = resolve; });
  const server = await serveDirectory(pageDir, 0, reportReceived, { isolate });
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
  for (const name of ['index.html', 'page.js', 'virrastel.js', 'virrastel.wasm', 'virrastel-threads.js',
                      'virrastel-threads.wasm', 'virrastel-threads.worker.js', 'virr.dat']) {
    if (!fs.existsSync(path.join(pageDir, name))) {
      return `${path.join(pageDir, name)} is missing: build the page first (scripts/build-web)`;
    }
  }
  return null;
}

// The page in headless Chromium under the DevTools protocol (over a pipe): evaluate(js)
// runs an expression in the page and resolves to its value (promises awaited); command(method,
// params) sends any other DevTools command to the page (touches, screenshots); downloads
// land in downloadDir; close() ends the browser, whose process is browserPid. Resolves once
// the page is attached.
export async function pageSession(pageDir, query, { flags = [], downloadDir = null, isolate = true } = {}) {
  const server = await serveDirectory(pageDir, 0, () => {}, { isolate });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'virr-chromium-'));
  const url = `http://127.0.0.1:${server.address().port}/index.html?${query}`;
  const chromium = spawn(
    process.env.CHROMIUM || 'chromium',
    ['--headless', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
     '--remote-debugging-pipe', `--user-data-dir=${profile}`, ...flags, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'], detached: true },
  );
  // Messages are JSON, each ended by a zero byte.
  const waiting = new Map();
  let nextId = 1;
  let pending = '';
  chromium.stdio[4].on('data', (part) => {
    pending += part.toString('utf8');
    let end;
    while ((end = pending.indexOf('\0')) >= 0) {
      const message = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      const handler = waiting.get(message.id);
      if (!handler) continue;
      waiting.delete(message.id);
      if (message.error) handler.reject(new Error(message.error.message));
      else handler.resolve(message.result);
    }
  });
  const send = (method, params = {}, sessionId = undefined) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      chromium.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    });
  const close = () => {
    try {
      process.kill(-chromium.pid, 'SIGKILL');
    } catch (error) {
      // already gone
    }
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  try {
    if (downloadDir) await send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloadDir });
    const { targetInfos } = await send('Target.getTargets');
    const page = targetInfos.find((target) => target.type === 'page');
    const { sessionId } = await send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    await send('Page.navigate', { url }, sessionId);
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await send(
        'Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, sessionId);
      if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
      return result.value;
    };
    // Navigation answers before the page is there.
    for (let tries = 0; !(await evaluate(`location.href === ${JSON.stringify(url)} && document.readyState === 'complete'`)); tries++) {
      if (tries === 300) throw new Error(`${url} did not load`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const command = (method, params = {}) => send(method, params, sessionId);
    return { evaluate, command, close, browserPid: chromium.pid };
  } catch (error) {
    close();
    throw error;
  }
}
