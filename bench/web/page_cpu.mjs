// The page's processor time per frame, per segment: the whole show in headless Chromium at
// W x H with the frame limit off, the processor seconds of Chromium's renderer and GPU
// processes sampled as each segment starts and ends, divided by its frames. Unlike the
// frames per second of page_bench.mjs, these hold on a loaded machine. The page draws on one
// thread here (threads=1, as where it is not isolated), which must manage a frame in 16.7 ms
// for 60 fps.
//   node bench/web/page_cpu.mjs [PAGE_DIR] [WxH ...]      (default build-web 1024x768 1600x1200)
import fs from 'node:fs';
import { pageMissing, pageSession } from '../../scripts/web-chromium.mjs';

const args = process.argv.slice(2);
const pageDir = args.length && !/^\d+x\d+$/.test(args[0]) ? args.shift() : 'build-web';
const sizes = args.length ? args : ['1024x768', '1600x1200'];
const missing = pageMissing(pageDir);
if (missing) {
  console.error(missing);
  process.exit(1);
}

// Processor seconds of `root` and its descendants, by Chromium process type.
function processorSeconds(root) {
  const procs = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      procs.push({ pid: Number(pid), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]),
                   type: (args.match(/--type=([a-z-]+)/) || [, 'browser'])[1] });
    } catch (error) {
      // gone meanwhile
    }
  }
  const ours = new Set([root]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const p of procs) {
      if (ours.has(p.ppid) && !ours.has(p.pid)) {
        ours.add(p.pid);
        grown = true;
      }
    }
  }
  const seconds = {};
  for (const p of procs) if (ours.has(p.pid)) seconds[p.type] = (seconds[p.type] || 0) + p.ticks / 100;
  return seconds;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
for (const size of sizes) {
  const [width, height] = size.split('x');
  const page = await pageSession(pageDir, `autostart=1&size=${size}&sound=0&report=1&threads=1`, {
    flags: ['--disable-frame-rate-limit', '--disable-gpu-vsync', `--window-size=${width},${height}`],
  });
  try {
    const reportText = () => page.evaluate("document.getElementById('virr-report').textContent");
    while (!/^segment 1,/.test(await reportText())) await sleep(100);
    let before = processorSeconds(page.browserPid);
    const lines = [];
    for (;;) {
      await sleep(100);
      const done = await page.evaluate("document.getElementById('virr-report').dataset.done === '1'");
      const ended = (await reportText()).split('\n').filter((line) => /^segment \d+:/.test(line));
      if (ended.length === lines.length) {
        if (done) break;
        continue;
      }
      // Segments last seconds, polls 0.1 s: each segment's end is sampled here.
      const now = processorSeconds(page.browserPid);
      const frames = Number(ended[lines.length].match(/: (\d+) frames/)[1]);
      const perFrame = (type) => (((now[type] || 0) - (before[type] || 0)) * 1000 / frames).toFixed(1);
      lines.push(`  ${ended[lines.length].match(/^segment \d+/)[0]}: ${frames} frames, ` +
                 `renderer ${perFrame('renderer')} ms, GPU process ${perFrame('gpu-process')} ms a frame`);
      before = now;
    }
    console.log(`${size}:\n${lines.join('\n')}`);
  } finally {
    page.close();
  }
}
