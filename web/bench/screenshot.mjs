// Takes the README's pictures of the viewer's page: serves the built site on
// 127.0.0.1, opens it in headless Chromium as the web tests start it,
// waits for the first frame and saves a PNG of what a 1280 x 800 window
// shows: the title, the view and the top of the console. With --phone, what
// the first screen of a 360 x 740 phone shows (touch, devicePixelRatio 2).
//
//   node web/bench/screenshot.mjs [--site DIR] [--out FILE] [--chromium PATH] [--phone]

import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { CHROMIUM, launchBrowser } from '../tests/support/browser.mjs';
import { serveSite } from '../tests/support/server.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = {
  site: join(repo, 'build-web/site'),
  out: join(repo, 'docs/images/web-page.png'),
  chromium: CHROMIUM,
};
const argv = process.argv.slice(2);
let phone = false;
for (let i = 0; i < argv.length; i += 2) {
  if (argv[i] === '--phone') {
    phone = true;
    i -= 1;
    continue;
  }
  const key = { '--site': 'site', '--out': 'out', '--chromium': 'chromium' }[argv[i]];
  if (!key || i + 1 >= argv.length) {
    console.error('usage: screenshot.mjs [--site DIR] [--out FILE] [--chromium PATH] [--phone]');
    process.exit(2);
  }
  options[key] = resolve(argv[i + 1]);
}
const viewport = phone
  ? { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true }
  : { width: 1280, height: 800, deviceScaleFactor: 1 };

const site = await serveSite(options.site);
const browser = await launchBrowser([], viewport, options.chromium);
let status = 0;
try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(site.url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 30000 });
  if (problems.length) throw new Error(`the page reported errors: ${problems.join('; ')}`);
  await page.screenshot({ path: options.out });
  process.stdout.write(`${options.out}\n`);
} catch (error) {
  console.error(`screenshot: ${error.message}`);
  status = 1;
} finally {
  await browser.close();
  await site.close();
}
process.exit(status);
