// The first frame in the page, pixel by pixel where it must not vary
// between rasterisers: the background's black on a page of another colour,
// the square's flat colour, the triangle's colours at its corners as the
// desktop shows them, and the 5-pixel axes.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before, test } from 'node:test';

import { AXES, AXIS_WIDTH } from './cases.mjs';
import { launchBrowser, ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { SITE_DIR, WORK_DIR } from './support/paths.mjs';
import { pixel } from './support/png.mjs';
import { forEachBrowser } from './support/served.mjs';
import { serveSite } from './support/server.mjs';

// Points of the background, above the floor's horizon and beside it.
const BACKGROUND = [[2, 2], [637, 2], [320, 100], [60, 200], [600, 200]];

// Points well inside the square, clear of its blue axis (window pixels).
const SQUARE_INSIDE = [[150, 180], [270, 180], [150, 300], [270, 300], [240, 210]];
const SQUARE_COLOUR = [128, 128, 255];  // glColor3f(0.5, 0.5, 1) on 8 bits

// A few pixels in from the triangle's top, left and right corners, where
// the smooth shading is nearly the corner's own red, green and blue.
const TRIANGLE_CORNERS = [[428, 175], [362, 308], [494, 308]];

// How many pixels of exactly `colour` the line through (x, y) along `step`
// crosses at (x, y).
function runLength(image, [x, y], colour, [dx, dy]) {
  const same = (px, py) =>
    px >= 0 && py >= 0 && px < image.width && py < image.height && pixel(image, px, py).join() === colour.join();
  if (!same(x, y)) return 0;
  let n = 1;
  for (let k = 1; same(x + k * dx, y + k * dy); k++) n++;
  for (let k = 1; same(x - k * dx, y - k * dy); k++) n++;
  return n;
}

// The desktop's first frame, played once for every browser.
let desktopFrame;
const firstDesktopFrame = () => {
  desktopFrame ??= playDesktop('capture first\nkey Escape\n', join(WORK_DIR, 'first-frame'))
    .then((desktop) => desktop.frames.first);
  return desktopFrame;
};

forEachBrowser('the first frame in the page', (browserName) => {
  let web;
  let desktop;

  before(async () => {
    const site = await serveSite(SITE_DIR);
    const browser = await launchBrowser(browserName);
    try {
      const page = await ViewerPage.open(browser, site.url);
      // The viewer clears with alpha 0: a canvas that kept that alpha would
      // show the page's colour through.
      await page.page.evaluate(() => {
        for (const element of [document.documentElement, document.body, document.getElementById('canvas')]) {
          element.style.background = 'rgb(255, 0, 255)';
        }
      });
      web = (await page.play('capture first\n')).frames.first;
      await page.close();
    } finally {
      await browser.close();
      await site.close();
    }
    desktop = await firstDesktopFrame();
  });

  test(`${browserName}: the background is black on a magenta page`, () => {
    for (const [x, y] of BACKGROUND) {
      assert.deepEqual(pixel(desktop, x, y), [0, 0, 0], `desktop (${x}, ${y})`);
      assert.deepEqual(pixel(web, x, y), [0, 0, 0], `web (${x}, ${y})`);
    }
  });

  test(`${browserName}: the square's inside is its flat colour`, () => {
    for (const [x, y] of SQUARE_INSIDE) {
      assert.deepEqual(pixel(web, x, y), SQUARE_COLOUR, `web (${x}, ${y})`);
      assert.deepEqual(pixel(desktop, x, y), SQUARE_COLOUR, `desktop (${x}, ${y})`);
    }
  });

  test(`${browserName}: the triangle's corners have the desktop's colours`, () => {
    for (const [x, y] of TRIANGLE_CORNERS) {
      const expected = pixel(desktop, x, y);
      // The point is on the triangle: one channel dominates.
      assert.ok(Math.max(...expected) > 200 && Math.min(...expected) < 50, `desktop (${x}, ${y}) is ${expected}`);
      assert.deepEqual(pixel(web, x, y), expected, `(${x}, ${y})`);
    }
  });

  test(`${browserName}: the axes are 5 pixels wide`, () => {
    for (const { name, at, colour, step } of AXES) {
      assert.equal(runLength(desktop, at, colour, step), AXIS_WIDTH, `desktop ${name}`);
      assert.equal(runLength(web, at, colour, step), AXIS_WIDTH, `web ${name}`);
    }
  });
});
