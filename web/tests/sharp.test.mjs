// Sharp on every screen: the canvas's backing store holds as many pixels as
// the screen shows at each devicePixelRatio, and the GL subset draws at that
// resolution. The first frame at ratio 2 and 3 is the ratio-1 frame drawn
// finer (support/frames.mjs's compareScaledFrame), 1-pixel grid lines
// reach full white, and the 5-pixel axes are 5 x ratio device pixels wide
// with nothing blended at their edges.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { AXES, AXIS_WIDTH } from './cases.mjs';
import { launchBrowser, VIEWPORT, ViewerPage } from './support/browser.mjs';
import { compareScaledFrame } from './support/frames.mjs';
import { SITE_DIR, WORK_DIR } from './support/paths.mjs';
import { decodePng, encodePng, pixel } from './support/png.mjs';
import { forEachBrowser } from './support/served.mjs';
import { serveSite } from './support/server.mjs';

const WHITE = [255, 255, 255];

// The run of pixels of exactly `colour` through (x, y) along `step`: its
// first and last positions along the step, or null.
function run(image, [x, y], colour, [dx, dy]) {
  const same = (k) => {
    const px = x + k * dx;
    const py = y + k * dy;
    return px >= 0 && py >= 0 && px < image.width && py < image.height && pixel(image, px, py).join() === colour.join();
  };
  if (!same(0)) return null;
  let first = 0;
  let last = 0;
  while (same(first - 1)) first--;
  while (same(last + 1)) last++;
  return { first, last, length: last - first + 1 };
}

// The first frame of a fresh page at `ratio`, as the screen shows it, and
// the canvas's backing store size.
async function firstFrame(browser, url, ratio) {
  const viewer = await ViewerPage.open(browser, url, { ...VIEWPORT, deviceScaleFactor: ratio });
  try {
    await viewer.settle();
    const canvas = await viewer.page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height, storeWidth: c.width, storeHeight: c.height };
    });
    const png = await viewer.page.screenshot({
      type: 'png',
      clip: { x: canvas.x, y: canvas.y, width: canvas.width, height: canvas.height },
      captureBeyondViewport: false,
    });
    assert.deepEqual(viewer.errors, []);
    return { canvas, image: decodePng(png) };
  } finally {
    await viewer.close();
  }
}

forEachBrowser('sharp at every devicePixelRatio', (browserName) => {
  let site;
  let browser;
  let base;

  before(async () => {
    site = await serveSite(SITE_DIR);
    browser = await launchBrowser(browserName);
    base = await firstFrame(browser, site.url, 1);
  });

  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test(`${browserName}: the backing store follows the ratio: 640x480 CSS pixels are 640 x ratio device pixels across`, async () => {
    assert.deepEqual([base.canvas.storeWidth, base.canvas.storeHeight], [640, 480], 'ratio 1');
    for (const ratio of [1.5, 2.625]) {
      const viewer = await ViewerPage.open(browser, site.url, { ...VIEWPORT, deviceScaleFactor: ratio });
      try {
        const size = await viewer.page.$eval('#canvas', (c) => [c.width, c.height, c.clientWidth, c.clientHeight]);
        assert.deepEqual(size, [Math.round(640 * ratio), Math.round(480 * ratio), 640, 480], `ratio ${ratio}`);
      } finally {
        await viewer.close();
      }
    }
  });

  // The driver's emulation changes devicePixelRatio without the events a real
  // zoom fires (resize, the resolution media query): the ratio is changed
  // together with the size here, which the ResizeObserver sees.
  test(`${browserName}: a running page that changes size and ratio gets a new backing store and a frame at once`, async () => {
    const viewer = await ViewerPage.open(browser, site.url);
    try {
      assert.deepEqual(await viewer.page.$eval('#canvas', (c) => [c.width, c.height]), [640, 480]);
      const frames = await viewer.frameCount();
      await viewer.page.setViewport({ width: 400, height: 800, deviceScaleFactor: 2 });
      await viewer.page.waitForFunction(() => {
        const c = document.getElementById('canvas');
        return c.width === Math.round(c.getBoundingClientRect().width * 2) && c.width < 1280;
      }, { timeout: 5000 });
      const size = await viewer.page.$eval('#canvas', (c) => [c.width, c.height, c.getBoundingClientRect().height * 2]);
      assert.equal(size[1], Math.round(size[2]));
      assert.ok(await viewer.frameCount() > frames, 'a frame drawn at the new size');
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });

  for (const ratio of [2, 3]) {
    test(`${browserName}: ratio ${ratio}: the ratio-1 frame drawn finer, full-white grid lines, axes ${AXIS_WIDTH * ratio} device pixels`, { timeout: 60000 }, async (t) => {
      const { canvas, image } = await firstFrame(browser, site.url, ratio);
      assert.deepEqual([canvas.storeWidth, canvas.storeHeight], [640 * ratio, 480 * ratio], 'backing store');
      assert.deepEqual([image.width, image.height], [640 * ratio, 480 * ratio], 'the screen shows every pixel');
      const dir = join(WORK_DIR, `ratio-${ratio}`);
      await mkdir(dir, { recursive: true });
      await writeFile(join(dir, 'first.png'), encodePng(image));

      const result = compareScaledFrame(base.image, image, ratio);
      t.diagnostic(`${result.faults.length} device pixels beyond the tolerance; block average off by up to `
        + `${result.blockAverage} where the ratio-1 frame is flat; best match at edges up to ${result.bestMatch}`);
      assert.deepEqual(result.faults.slice(0, 5), [], `${result.faults.length} device pixels differ (frame in ${dir})`);
      assert.equal(result.blockAverage, 0);

      // Every white pixel of the ratio-1 frame is grid; its block, or a
      // device pixel beside it, is full white too (resampled, it was 191).
      let grid = 0;
      for (let y = 0; y < base.image.height; y++) {
        for (let x = 0; x < base.image.width; x++) {
          if (pixel(base.image, x, y).join() !== WHITE.join()) continue;
          grid++;
          let white = false;
          for (let dy = -1; dy <= ratio && !white; dy++) {
            for (let dx = -1; dx <= ratio && !white; dx++) {
              const px = ratio * x + dx;
              const py = ratio * y + dy;
              white = px >= 0 && py >= 0 && px < image.width && py < image.height
                && pixel(image, px, py).join() === WHITE.join();
            }
          }
          assert.ok(white, `no full white at grid pixel (${x}, ${y})`);
        }
      }
      assert.ok(grid > 1000, `only ${grid} grid pixels at ratio 1`);

      for (const { name, at, colour, step } of AXES) {
        const middle = at.map((v) => ratio * v + Math.floor(ratio / 2));
        const line = run(image, middle, colour, step);
        assert.equal(line?.length, AXIS_WIDTH * ratio, `${name}: run of ${line?.length}`);
        // Just outside the run, the colours of the ratio-1 frame just
        // outside its run: no blend of the axis and what lies beside it.
        const baseLine = run(base.image, at, colour, step);
        for (const [k, baseK] of [[line.first - 1, baseLine.first - 1], [line.last + 1, baseLine.last + 1]]) {
          const outside = pixel(image, middle[0] + k * step[0], middle[1] + k * step[1]);
          const baseOutside = pixel(base.image, at[0] + baseK * step[0], at[1] + baseK * step[1]);
          assert.deepEqual(outside, baseOutside, `${name}: beside the axis`);
        }
      }
    });
  }
});
