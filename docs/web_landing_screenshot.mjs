// The page as a visitor first meets it, for the README: headless Chromium in a 1280x800
// window on a 1280x800 screen, once the form is up.
//   node docs/web_landing_screenshot.mjs [PAGE_DIR] [OUT.png]   (default build-web docs/web_landing.png)
import fs from 'node:fs';
import { pageMissing, pageSession } from '../scripts/web-chromium.mjs';

const [pageDir = 'build-web', out = 'docs/web_landing.png'] = process.argv.slice(2);
const missing = pageMissing(pageDir);
if (missing) {
  console.error(missing);
  process.exit(1);
}
const page = await pageSession(pageDir, '', {
  flags: ['--window-size=1280,800', '--screen-info={1280x800}', '--hide-scrollbars'],
});
try {
  for (let tries = 0; await page.evaluate("document.getElementById('virr-setup').hidden"); tries++) {
    if (tries === 600) throw new Error('no form within 60 s');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await new Promise((resolve) => setTimeout(resolve, 500));  // the backdrop's decode
  const { data } = await page.command('Page.captureScreenshot', { format: 'png' });
  fs.writeFileSync(out, Buffer.from(data, 'base64'));
} finally {
  page.close();
}
