// The page as a viewer meets it, in headless Chromium on a 1280 x 1000 screen: the form
// stands on the setup picture beside the icons and the preview picture, and lists 32-bit
// modes the screen can show with the largest 4:3 mode the window takes (and the page draws
// at 60 fps) chosen; a tap on Start! begins the show with the music playing, S downloads
// shoot.jpg of the mode's size, a tap on the show asks before it ends it, and ending it
// stops the music. The show runs on one thread per core; with no-isolation the server leaves
// the isolation headers out: the page says quietly that it draws on one thread, and the rest
// holds on its build without threads.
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
  flags: ['--autoplay-policy=no-user-gesture-required', '--window-size=1280,1000', '--screen-info={1280x1000}',
          '--touch-events=enabled'],
  downloadDir: downloads,
  isolate,
});
const key = (name) => page.evaluate(`dispatchEvent(new KeyboardEvent('keydown', { key: '${name}' }))`);
// A finger on the page at the middle of the element: down and up, as a touch screen sends it.
async function tap(selector) {
  const [x, y] = await page.evaluate(
    `(() => { const r = document.querySelector('${selector}').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  await page.command('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await page.command('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
const shown = (id) => page.evaluate(`!document.getElementById('${id}').hidden`);
try {
  await until('the setup form', () => shown('virr-setup'), 60);
  const modes = await page.evaluate("[...document.querySelectorAll('#virr-mode option')].map((o) => o.textContent)");
  const chosen = await page.evaluate("document.getElementById('virr-mode').selectedOptions[0].textContent");
  expect(`the form lists 32-bit modes only (${modes.join(', ')})`, modes.length > 0 && modes.every((m) => m.endsWith('x32bpp')));
  expect(`320x240x32bpp is still listed`, modes.includes('320x240x32bpp'));
  expect(`1024x768x32bpp is chosen in a 1280 x 1000 window (${chosen})`, chosen === '1024x768x32bpp');
  const backdrop = await page.evaluate('getComputedStyle(document.documentElement).backgroundImage');
  expect(`the form stands on setup.png (${backdrop})`, backdrop.includes('setup.png'));
  // Every picture the page names is beside it, and a shared link previews with a picture.
  const urls = await page.evaluate(
    "[...document.querySelectorAll('link[rel=icon]')].map((l) => l.href).concat(document.querySelector('meta[property=\"og:image\"]').content)");
  urls.push(backdrop.replace(/^url\("(.*)"\)$/, '$1'));
  const pictures = await page.evaluate(`Promise.all(${JSON.stringify(urls)}.map((url) => fetch(url).then(
    (r) => url.split('/').pop() + ' ' + (r.ok ? r.headers.get('Content-Type') : r.status))))`);
  expect(`the pictures are beside the page (${pictures.join(', ')})`,
         pictures.length === 4 && pictures.every((p) => p.endsWith(' image/png')));
  const tags = await page.evaluate(
    "['og:title', 'og:description'].map((p) => document.querySelector(`meta[property='${p}']`)?.content || '')");
  expect('the preview has a title and a description', tags.every((t) => t.length > 0));
  const note = await page.evaluate("document.getElementById('virr-note').hidden");
  expect(`a line says so when the page is not isolated (${isolate ? 'isolated' : 'not isolated'}, line ${note ? 'hidden' : 'shown'})`,
         note === isolate);

  // The first choice for other windows (device pixels), from one list of labels.
  const labels = ['320x240x32bpp', '640x480x32bpp', '800x600x32bpp', '1024x768x32bpp', '1280x800x32bpp',
                  '1280x960x32bpp', '1440x1080x32bpp', '1920x1080x32bpp'];
  for (const [width, height, wanted] of [
    [800, 600, '800x600x32bpp'],      // exactly fits
    [1000, 700, '800x600x32bpp'],     // 1024 x 768 is too wide
    [1280, 800, '1024x768x32bpp'],    // not the wide window-sized mode
    [3840, 2160, '1280x960x32bpp'],   // 1440 x 1080 fits but draws below 60 fps
    [300, 200, null],                 // none fits: the form keeps the dialog's choice
  ]) {
    const index = await page.evaluate(`virrPage.preferredMode(${JSON.stringify(labels)}, ${width}, ${height})`);
    expect(`in ${width} x ${height}: ${labels[index] || 'none'}`, (labels[index] || null) === wanted);
  }

  const [modeWidth, modeHeight] = chosen.split('x').map(Number);
  await tap('#virr-setup button');
  await until('segment 1', () => page.evaluate("document.getElementById('virr-report').textContent.startsWith('segment 1,')"), 60);
  const [threads, cores] = await page.evaluate(
    "[document.getElementById('virr-report').textContent.match(/^threads .*$/m)?.[0], Math.min(navigator.hardwareConcurrency, 16)]");
  const expected = isolate ? `threads ${cores}` : 'threads 1 (the page is not cross-origin isolated)';
  expect(`${isolate ? 'one thread per core' : 'one thread'} (${threads}, ${cores} cores)`, threads === expected);
  const sound = await page.evaluate('virrPage.soundState()');
  expect(`the music plays (${JSON.stringify(sound)})`, sound.context === 'running' && sound.voices === 1);
  const canvas = await page.evaluate("[document.getElementById('virr-canvas').width, document.getElementById('virr-canvas').height]");
  expect(`the canvas is ${modeWidth} x ${modeHeight} (${canvas})`, canvas[0] === modeWidth && canvas[1] === modeHeight);

  await key('s');
  const shot = path.join(downloads, 'shoot.jpg');
  await until('shoot.jpg', () => fs.existsSync(shot) && fs.statSync(shot).size > 0, 20);
  const size = jpegSize(fs.readFileSync(shot));
  expect(`S downloads shoot.jpg of ${modeWidth} x ${modeHeight} (${size})`, size && size[0] === modeWidth && size[1] === modeHeight);

  // A mouse click does nothing; a stray touch only asks, and going on leaves the show running.
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.command('Input.dispatchMouseEvent', { type, x: 640, y: 400, button: 'left', clickCount: 1 });
  }
  await sleep(300);
  expect('a mouse click on the show does not ask', !(await shown('virr-end')));
  await tap('#virr-stage');
  expect('a tap on the show asks whether to end it', await shown('virr-end'));
  await tap('#virr-end button:last-child');
  await sleep(1000);
  expect('"Go on" keeps the show', !(await shown('virr-end')) && (await shown('virr-stage')));

  await tap('#virr-stage');
  await tap('#virr-end button');
  await until('the end', () => page.evaluate("document.getElementById('virr-status').textContent.startsWith('The show has ended.')"), 20);
  const after = await page.evaluate('virrPage.soundState()');
  expect(`"End" ends the show and the music, as Escape does (${JSON.stringify(after)})`, after.voices === 0);
} catch (error) {
  console.log(`FAIL ${error.message}`);
  failures++;
} finally {
  page.close();
  fs.rmSync(downloads, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
