// The page as a viewer meets it, in headless Chromium: the setup form lists 32-bit modes the
// screen can show with 320x240 chosen, Start! begins the show on one thread per core with the
// music playing, S downloads shoot.jpg of the mode's size, Escape ends the show and the music.
// With no-isolation the server leaves the isolation headers out: the page says quietly that
// it draws on one thread, and the rest holds on its build without threads.
//   node tests/web/page_form_test.mjs PAGE_DIR [no-isolation]
// Exit status 0 when all holds, 1 otherwise, 77 when the page is not built.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pageMissing, pageSession } from '../../scripts/web-chromium.mjs';

const [pageDir, mode] = process.argv.slice(2);
const isolate = mode !== 'no-isolation';
const missing = pageMissing(pageDir || '');
if (missing) {
  console.error(missing);
  process.exit(pageDir ? 77 : 2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, test, seconds) {
  for (let waited = 0; waited < seconds * 1000; waited += 100) {
    const value = await test();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`${what}: not within ${seconds} s`);
}
function expect(what, ok) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

// Width and height from a JPEG's start-of-frame marker; null when there is none.
function jpegSize(bytes) {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  for (let at = 2; at + 9 < bytes.length; ) {
    const marker = bytes[at + 1];
    const length = (bytes[at + 2] << 8) | bytes[at + 3];
    if (marker >= 0xc0 && marker <= 0xc2) return [(bytes[at + 7] << 8) | bytes[at + 8], (bytes[at + 5] << 8) | bytes[at + 6]];
    at += 2 + length;
  }
  return null;
}

let failures = 0;
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'virr-downloads-'));
const page = await pageSession(pageDir, 'report=1', {
  flags: ['--autoplay-policy=no-user-gesture-required'],
  downloadDir: downloads,
  isolate,
});
const key = (name) => page.evaluate(`dispatchEvent(new KeyboardEvent('keydown', { key: '${name}' }))`);
try {
  await until('the setup form', () => page.evaluate("!document.getElementById('virr-setup').hidden"), 60);
  const modes = await page.evaluate("[...document.querySelectorAll('#virr-mode option')].map((o) => o.textContent)");
  const chosen = await page.evaluate("document.getElementById('virr-mode').selectedOptions[0].textContent");
  expect(`the form lists 32-bit modes only (${modes.join(', ')})`, modes.length > 0 && modes.every((m) => m.endsWith('x32bpp')));
  expect(`320x240x32bpp is chosen (${chosen})`, chosen === '320x240x32bpp');
  const note = await page.evaluate("document.getElementById('virr-note').hidden");
  expect(`a line says so when the page is not isolated (${isolate ? 'isolated' : 'not isolated'}, line ${note ? 'hidden' : 'shown'})`,
         note === isolate);

  await page.evaluate("document.querySelector('#virr-setup button').click()");
  await until('segment 1', () => page.evaluate("document.getElementById('virr-report').textContent.startsWith('segment 1,')"), 60);
  const [threads, cores] = await page.evaluate(
    "[document.getElementById('virr-report').textContent.match(/^threads .*$/m)?.[0], Math.min(navigator.hardwareConcurrency, 16)]");
  const expected = isolate ? `threads ${cores}` : 'threads 1 (the page is not cross-origin isolated)';
  expect(`${isolate ? 'one thread per core' : 'one thread'} (${threads}, ${cores} cores)`, threads === expected);
  const sound = await page.evaluate('virrPage.soundState()');
  expect(`the music plays (${JSON.stringify(sound)})`, sound.context === 'running' && sound.voices === 1);
  const canvas = await page.evaluate("[document.getElementById('virr-canvas').width, document.getElementById('virr-canvas').height]");
  expect(`the canvas is 320 x 240 (${canvas})`, canvas[0] === 320 && canvas[1] === 240);

  await key('s');
  const shot = path.join(downloads, 'shoot.jpg');
  await until('shoot.jpg', () => fs.existsSync(shot) && fs.statSync(shot).size > 0, 20);
  const size = jpegSize(fs.readFileSync(shot));
  expect(`S downloads shoot.jpg of 320 x 240 (${size})`, size && size[0] === 320 && size[1] === 240);

  await key('Escape');
  await until('the end', () => page.evaluate("document.getElementById('virr-status').textContent.startsWith('The show has ended.')"), 20);
  const after = await page.evaluate('virrPage.soundState()');
  expect(`Escape ends the show and the music (${JSON.stringify(after)})`, after.voices === 0);
} catch (error) {
  console.log(`FAIL ${error.message}`);
  failures++;
} finally {
  page.close();
  fs.rmSync(downloads, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
