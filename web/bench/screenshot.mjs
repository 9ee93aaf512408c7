// Takes the README's pictures of the viewer's page: serves the built site on
// 127.0.0.1, opens it in headless Chromium as the web tests start it, and
// saves two PNGs. The first is what a 1366 x 768 laptop screen shows after a
// trackball drag, the Up key and m, played with real input events: the view,
// the state panel beside it with the numbers the drag and the Up changed
// marked, and the console under the view with its last dump. The second is
// the view and the panel alone, clipped from the same screen. With --phone,
// only the first, of what the first screen of a 360 x 740 phone held upright
// shows at the first frame (touch, devicePixelRatio 2): the view over the
// modelview table. With --outside, only the first, of the program's view
// and the outside view beside it on a 1920 x 1080 screen after the same
// drag and Shift+Up: the eye moved along the scene's -z, not along its own
// line of sight.
//
//   node web/bench/screenshot.mjs [--site DIR] [--out FILE] [--panel-out FILE] [--chromium PATH] [--phone | --outside]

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
let outside = false;
for (let i = 0; i < argv.length; i += 2) {
  if (argv[i] === '--phone' || argv[i] === '--outside') {
    if (argv[i] === '--phone') phone = true;
    else outside = true;
    i -= 1;
    continue;
  }
  const key = { '--site': 'site', '--out': 'out', '--panel-out': 'panelOut', '--chromium': 'chromium' }[argv[i]];
  if (!key || i + 1 >= argv.length) {
    console.error('usage: screenshot.mjs [--site DIR] [--out FILE] [--panel-out FILE] [--chromium PATH] [--phone | --outside]');
    process.exit(2);
  }
  options[key] = resolve(argv[i + 1]);
}
const viewport = phone
  ? { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true }
  : outside ? { width: 1920, height: 1080, deviceScaleFactor: 1 } : { width: 1366, height: 768, deviceScaleFactor: 1 };

const site = await serveSite(options.site);
const browser = await launchBrowser('chromium', { viewport, executablePath: options.chromium });
let status = 0;
try {
  const viewer = await ViewerPage.open(browser, site.url);
  const { page } = viewer;
  // The tests' trackball drag, in window pixels, on the view as the page
  // shows it: each motion waited for until its frame.
  const drag = async () => {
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
  };
  // The box round the elements of `selectors`, 8 px more each way.
  const around = (selectors) => page.evaluate((list) => {
    const boxes = list.map((s) => document.querySelector(s).getBoundingClientRect());
    const left = Math.min(...boxes.map((b) => b.left)) - 8;
    const top = Math.min(...boxes.map((b) => b.top)) - 8;
    return {
      x: left,
      y: top,
      width: Math.max(...boxes.map((b) => b.right)) + 8 - left,
      height: Math.min(innerHeight, Math.max(...boxes.map((b) => b.bottom)) + 8) - top,
    };
  }, selectors);
  if (phone) {
    await page.screenshot({ path: options.out });
    process.stdout.write(`${options.out}\n`);
  } else if (outside) {
    await drag();
    await page.keyboard.down('Shift');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.up('Shift');
    await viewer.settle();
    await page.screenshot({ path: options.out, clip: await around(['.window', '#outside-box']) });
    process.stdout.write(`${options.out}\n`);
  } else {
    await drag();
    for (const key of ['Up', 'm']) await viewer.key(key);
    await viewer.settle();
    await page.screenshot({ path: options.out });
    process.stdout.write(`${options.out}\n`);

    // The view and the panel: the box round both.
    await page.screenshot({ path: options.panelOut, clip: await around(['.view', '#state']) });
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
