// Takes the README's pictures of the viewer's page: serves the built site on
// 127.0.0.1, opens it in headless Chromium as the web tests start it, and
// saves two PNGs. The first is what a 1280 x 800 window shows at the first
// frame: the title, the view and the top of the console. The second is the
// view with the state panel under it, after a trackball drag and the Up
// key, played with the tests' real input events. With --phone, only the
// first, of what the first screen of a 360 x 740 phone shows (touch,
// devicePixelRatio 2).
//
//   node web/bench/screenshot.mjs [--site DIR] [--out FILE] [--panel-out FILE] [--chromium PATH] [--phone]

import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { TRACKBALL_DRAG } from '../tests/cases.mjs';
import { CHROMIUM, launchBrowser, ViewerPage } from '../tests/support/browser.mjs';
import { dragLines } from '../tests/support/script.mjs';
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
  : { width: 1280, height: 800, deviceScaleFactor: 1 };

const site = await serveSite(options.site);
const browser = await launchBrowser('chromium', { viewport, executablePath: options.chromium });
let status = 0;
try {
  const viewer = await ViewerPage.open(browser, site.url);
  const { page } = viewer;
  await page.screenshot({ path: options.out });
  process.stdout.write(`${options.out}\n`);

  if (!phone) {
    await viewer.play([...dragLines(TRACKBALL_DRAG), 'key Up'].join('\n'));
    // The view, its console and the panel: the whole of their row.
    const clip = await page.evaluate(() => {
      const box = document.querySelector('.viewer').getBoundingClientRect();
      return { x: box.left - 8, y: box.top - 8 + window.scrollY, width: box.width + 16, height: box.height + 16 };
    });
    await page.screenshot({ path: options.panelOut, clip, captureBeyondViewport: true });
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
