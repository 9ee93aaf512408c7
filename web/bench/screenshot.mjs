// Takes the README's pictures of the viewer's page: serves the built site on
// 127.0.0.1, opens it in headless Chromium as the web tests start it, and
// saves two PNGs. The first is what a 1366 x 768 laptop screen shows after a
// trackball drag, the Up key and m, played with real input events: the view,
// the state panel beside it with the numbers the drag and the Up changed
// marked, and the console under the view with its last dump. The second is
// the view and the panel alone, clipped from the same screen. With --phone,
// only the first, of what the first screen of a 360 x 740 phone held upright
// shows at the first frame (touch, devicePixelRatio 2): the view over the
// modelview table.
//
//   node web/bench/screenshot.mjs [--site DIR] [--out FILE] [--panel-out FILE] [--chromium PATH] [--phone]

import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { TRACKBALL_DRAG } from '../tests/cases.mjs';
import { CHROMIUM, launchBrowser, ViewerPage, WINDOW } from '../tests/support/browser.mjs';
import { serveSite } from '../tests/support/server.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = {
  site: join(repo, 'build-web/site'),
  out: join(repo, 'docs/images/web-page.png'),
  panelOut: join(repo, 'docs/images/web-panel.png'),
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
  const key = { '--site': 'site', '--out': 'out', '--panel-out': 'panelOut', '--chromium': 'chromium' }[argv[i]];
  if (!key || i + 1 >= argv.length) {
    console.error('usage: screenshot.mjs [--site DIR] [--out FILE] [--panel-out FILE] [--chromium PATH] [--phone]');
    process.exit(2);
  }
  options[key] = resolve(argv[i + 1]);
}
const viewport = phone
  ? { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true }
  : { width: 1366, height: 768, deviceScaleFactor: 1 };

const site = await serveSite(options.site);
const browser = await launchBrowser('chromium', { viewport, executablePath: options.chromium });
let status = 0;
try {
  const viewer = await ViewerPage.open(browser, site.url);
  const { page } = viewer;
  if (phone) {
    await page.screenshot({ path: options.out });
    process.stdout.write(`${options.out}\n`);
  } else {
    // The tests' trackball drag, in window pixels, on the view as the page
    // shows it: each motion waited for until its frame.
    const canvas = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width };
    });
    canvas.scale = canvas.width / WINDOW.width;
    const [first, ...rest] = TRACKBALL_DRAG.map(([x, y]) => [canvas.x + (x + 0.5) * canvas.scale, canvas.y + (y + 0.5) * canvas.scale]);
    await page.mouse.move(...first);
    await page.mouse.down();
    for (const point of rest) {
      const before = await viewer.frameCount();
      await page.mouse.move(...point);
      await viewer.frameAfter(before);
    }
    await page.mouse.up();
    for (const key of ['Up', 'm']) await viewer.key(key);
    await viewer.settle();
    await page.screenshot({ path: options.out });
    process.stdout.write(`${options.out}\n`);

    // The view and the panel: the box round both.
    const clip = await page.evaluate(() => {
      const boxes = ['.view', '#state'].map((s) => document.querySelector(s).getBoundingClientRect());
      const left = Math.min(...boxes.map((b) => b.left)) - 8;
      const top = Math.min(...boxes.map((b) => b.top)) - 8;
      return {
        x: left,
        y: top,
        width: Math.max(...boxes.map((b) => b.right)) + 8 - left,
        height: Math.min(innerHeight, Math.max(...boxes.map((b) => b.bottom)) + 8) - top,
      };
    });
    await page.screenshot({ path: options.panelOut, clip });
    process.stdout.write(`${options.panelOut}\n`);
  }
  if (viewer.errors.length) throw new Error(`the page reported errors: ${viewer.errors.join('; ')}`);
} catch (error) {
  console.error(`screenshot: ${error.message}`);
  status = 1;
} finally {
  await browser.close();
  await site.close();
}
process.exit(status);
