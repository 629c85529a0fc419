// The page's speed in headless Chromium: the whole show in real time at W x H, the browser's
// frame limit off (so the figures show the headroom above 60), and the page's report of fps
// per segment. Run by hand beside `virrtool bench --size WxH`:
//   node bench/web/page_bench.mjs [PAGE_DIR] [WxH ...]      (default build-web 1280x720 1920x1080)
import { pageMissing, pageReport } from '../../scripts/web-chromium.mjs';

const args = process.argv.slice(2);
const pageDir = args.length && !/^\d+x\d+$/.test(args[0]) ? args.shift() : 'build-web';
const sizes = args.length ? args : ['1280x720', '1920x1080'];
const missing = pageMissing(pageDir);
if (missing) {
  console.error(missing);
  process.exit(1);
}
for (const size of sizes) {
  const [width, height] = size.split('x');
  const report = await pageReport(pageDir, `autostart=1&size=${size}&sound=0&report=1`, {
    timeoutMs: 600000,
    flags: ['--disable-frame-rate-limit', '--disable-gpu-vsync', `--window-size=${width},${height}`],
  });
  console.log(`${size}:`);
  for (const line of report.split('\n')) if (/^segment \d+:/.test(line)) console.log(`  ${line}`);
}
