// The page on every screen, with real touch input: phones, tablets, desktops
// and a page zoomed to 200 % lay it out without sideways scrolling, with the
// whole 4:3 window on the first screen and a backing store of as many pixels
// as the screen shows; a touch drag on a scaled-down window turns the scene
// exactly as the same drag in window pixels does on the desktop; a swipe
// outside the window scrolls the page; two fingers zoom.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { TRACKBALL_DRAG } from './cases.mjs';
import { ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { decodePng } from './support/png.mjs';
import { dragLines } from './support/script.mjs';
import { forEachBrowser, servedSite } from './support/served.mjs';

const touchScreen = { isMobile: true, hasTouch: true };
export const SCREENS = [
  { name: 'small phone 320x640', width: 320, height: 640, deviceScaleFactor: 2, ...touchScreen },
  { name: 'phone 360x740', width: 360, height: 740, deviceScaleFactor: 3, ...touchScreen },
  { name: 'tablet 768x1024', width: 768, height: 1024, deviceScaleFactor: 2, ...touchScreen },
  { name: 'tablet 1024x768', width: 1024, height: 768, deviceScaleFactor: 2, ...touchScreen },
  { name: 'laptop 1280x720', width: 1280, height: 720, deviceScaleFactor: 1 },
  { name: 'desktop 1920x1080', width: 1920, height: 1080, deviceScaleFactor: 1 },
  { name: 'zoomed to 200% 640x360', width: 640, height: 360, deviceScaleFactor: 2 },
];
export const PHONE = SCREENS[1];

const viewportOf = ({ width, height, deviceScaleFactor, isMobile = false, hasTouch = false }) =>
  ({ width, height, deviceScaleFactor, isMobile, hasTouch });

// Where things are on the page as laid out, CSS pixels of the first screen.
function layout() {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const canvas = document.getElementById('canvas');
  const log = document.getElementById('console');
  const style = getComputedStyle(log);
  const text = log.textContent;
  return {
    scrollWidth: document.documentElement.scrollWidth,
    visualWidth: visualViewport.width,
    scale: visualViewport.scale,
    screen: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    ratio: devicePixelRatio,
    canvas: { ...box(canvas), storeWidth: canvas.width, storeHeight: canvas.height },
    console: {
      ...box(log),
      clientWidth: log.clientWidth,
      clientHeight: log.clientHeight,
      scrollWidth: log.scrollWidth,
      scrollHeight: log.scrollHeight,
      padding: parseFloat(style.paddingTop) + parseFloat(style.paddingBottom),
      lineHeight: parseFloat(style.lineHeight),
      lines: text.endsWith('\n') ? text.split('\n').length - 1 : text.split('\n').length,
      // Where the widest line's last character ends (its trailing tabs
      // show nothing), from the box's left edge. The console's text lies in
      // several nodes (its French lines in spans of their own): each piece
      // of a line is measured in its own node.
      textRight: (() => {
        const range = document.createRange();
        const walker = document.createTreeWalker(log, NodeFilter.SHOW_TEXT);
        let right = 0;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          let start = 0;
          for (const piece of node.data.split('\n')) {
            const shown = piece.replace(/\s+$/, '');
            if (shown) {
              range.setStart(node, start);
              range.setEnd(node, start + shown.length);
              right = Math.max(right, range.getBoundingClientRect().right - log.getBoundingClientRect().left);
            }
            start += piece.length + 1;
          }
        }
        return right;
      })(),
    },
    viewer: box(document.querySelector('.viewer')),
    controls: box(document.querySelector('.controls')),
  };
}

// The window pixel a CSS position from the canvas's edge falls in, for a
// canvas shown `cssWidth` wide.
const windowPixel = (css, cssWidth) => Math.floor((css * 640) / cssWidth);

forEachBrowser('the page on every screen', (browserName) => {
  let site;
  let browser;

  servedSite(browserName, (served) => ({ site, browser } = served));

  for (const screen of SCREENS) {
    test(`${browserName}: ${screen.name}`, { timeout: 60000 }, async (t) => {
      const viewer = await ViewerPage.open(browser, site.url, viewportOf(screen));
      try {
        // A dump after a drag has the longest lines; twelve more fill the box.
        const { page } = viewer;
        const at = await page.$eval('#canvas', (c) => {
          const r = c.getBoundingClientRect();
          return [r.left + r.width * 0.4, r.top + r.height * 0.4, r.width * 0.15];
        });
        await page.mouse.move(at[0], at[1]);
        await page.mouse.down();
        await page.mouse.move(at[0] + at[2], at[1] + at[2], { steps: 4 });
        await page.mouse.up();
        for (let i = 0; i < 12; i++) await viewer.key('m');
        await viewer.settle();
        const l = await page.evaluate(layout);
        const visible = (Math.max(0, Math.min(l.canvas.bottom, l.screen.height) - Math.max(l.canvas.top, 0))
          * Math.max(0, Math.min(l.canvas.right, l.screen.width) - Math.max(l.canvas.left, 0)))
          / (l.canvas.width * l.canvas.height);
        t.diagnostic(`sideways scroll ${l.scrollWidth - l.visualWidth} px; canvas ${l.canvas.width}x${l.canvas.height} CSS px at `
          + `(${l.canvas.left}, ${l.canvas.top}), ${(100 * visible).toFixed(0)} % on the first screen; backing store `
          + `${l.canvas.storeWidth}x${l.canvas.storeHeight} at ratio ${l.ratio}`);

        assert.equal(l.scale, 1, 'the page is not zoomed out to fit');
        assert.equal(l.screen.width, screen.width, 'layout viewport as wide as the screen');
        assert.ok(l.scrollWidth <= l.visualWidth, `page ${l.scrollWidth} px wide on a ${l.visualWidth} px screen`);

        // The window: 4:3, whole on the first screen, 640 px where it fits.
        assert.ok(Math.abs(l.canvas.width * 3 - l.canvas.height * 4) < 0.01, `${l.canvas.width}x${l.canvas.height}`);
        assert.ok(l.canvas.left >= 0 && l.canvas.top >= 0, 'canvas starts on the screen');
        assert.ok(l.canvas.right <= l.screen.width && l.canvas.bottom <= l.screen.height,
          `canvas ends at (${l.canvas.right}, ${l.canvas.bottom}) on a ${l.screen.width}x${l.screen.height} screen`);
        assert.ok(l.canvas.width <= 640);
        if (screen.width >= 700 && screen.height >= 700) assert.equal(l.canvas.width, 640, 'full size where it fits');
        else assert.ok(l.canvas.width >= Math.min(240, screen.width - 24), `canvas only ${l.canvas.width} px wide`);

        // Sharp: the backing store is the displayed size in device pixels.
        assert.equal(l.canvas.storeWidth, Math.round(l.canvas.width * l.ratio), 'backing store width');
        assert.equal(l.canvas.storeHeight, Math.round(l.canvas.height * l.ratio), 'backing store height');

        // The console: every dump line on one row (no wrapping), the box a
        // whole number of rows high, and where the console is 570 px or
        // wider (a dump line at tab stops of 8) every line shown whole
        // without scrolling it sideways; narrower, the box scrolls.
        const c = l.console;
        assert.ok(c.lines > 60, `${c.lines} lines of output`);
        assert.equal(c.scrollHeight, c.lines * c.lineHeight + c.padding, 'one row per line');
        assert.equal((c.clientHeight - c.padding) % c.lineHeight, 0, `box ${c.clientHeight - c.padding} px high`);
        assert.ok(c.right <= l.screen.width && c.left >= 0, 'console box on the screen');
        if (c.width >= 570) assert.ok(c.textRight <= c.clientWidth, `lines end at ${c.textRight} px in a ${c.clientWidth} px box`);

        // The controls follow the viewer, within the screen's width.
        assert.ok(l.controls.top >= l.viewer.bottom && l.controls.right <= l.screen.width, 'controls below the viewer');
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });
  }

  test(`${browserName}: a touch drag on the phone turns the scene as the same drag in window pixels on the desktop`, { timeout: 120000 }, async () => {
    const viewer = await ViewerPage.open(browser, site.url, viewportOf(PHONE));
    const { page } = viewer;
    try {
      const rect = await page.$eval('#canvas', (c) => {
        const r = c.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width };
      });
      assert.ok(rect.width < 400, `canvas ${rect.width} px wide: not scaled down`);
      // The drag's points on the phone, whole CSS pixels of the page (as
      // puppeteer sends touches), and the window pixels they fall in.
      const scale = rect.width / 640;
      const css = TRACKBALL_DRAG.map(([x, y]) => [Math.round(rect.left + x * scale), Math.round(rect.top + y * scale)]);
      const points = css.map(([x, y]) => [windowPixel(x - rect.left, rect.width), windowPixel(y - rect.top, rect.width)]);
      const script = [...dragLines(points), 'key m', ''].join('\n');
      const desktop = await playDesktop(script + 'key Escape\n', join(WORK_DIR, 'phone-touch-drag'));

      await viewer.touchDrag(css);
      await viewer.key('m');
      await viewer.key('Escape');
      await viewer.waitExit();
      assert.equal(await viewer.consoleText(), desktop.stdout.toString('latin1'));
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0], 'the drag did not scroll the page');
    } finally {
      await viewer.close();
    }
  });

  // Chromium alone: touches sent over WebDriver BiDi reach Firefox's page
  // as events but never pan it (measured: scrollY stays 0).
  if (browserName === 'chromium') test(`${browserName}: a vertical swipe that starts outside the canvas scrolls the page`, { timeout: 60000 }, async () => {
    const viewer = await ViewerPage.open(browser, site.url, viewportOf(PHONE));
    const { page } = viewer;
    try {
      const below = await page.$eval('#canvas', (c) => c.getBoundingClientRect().bottom);
      const x = PHONE.width / 2;
      const y = Math.min(below + 150, PHONE.height - 20);
      const frames = await viewer.frameCount();
      const printed = await viewer.consoleText();
      await page.touchscreen.touchStart(x, y);
      for (let step = 1; step <= 10; step++) await page.touchscreen.touchMove(x, y - 15 * step);
      await page.touchscreen.touchEnd();
      await page.waitForFunction(() => scrollY > 50, { timeout: 5000 });
      assert.equal(await viewer.frameCount(), frames, 'the scene did not turn');
      assert.equal(await viewer.consoleText(), printed, 'nothing printed');
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: a two-finger pinch zooms in and out, neither turning the scene nor zooming the page`, { timeout: 60000 }, async () => {
    const viewer = await ViewerPage.open(browser, site.url, viewportOf(PHONE));
    const { page } = viewer;
    try {
      const rect = await page.$eval('#canvas', (c) => {
        const r = c.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      });
      // The square's flat colour's share of the view grows as it zooms in.
      const squareArea = async () => {
        await viewer.settle();
        const image = decodePng(await page.screenshot({ type: 'png', clip: rect }));
        let n = 0;
        for (let i = 0; i < image.rgb.length; i += 3) {
          if (image.rgb[i] === 128 && image.rgb[i + 1] === 128 && image.rgb[i + 2] === 255) n++;
        }
        return n / (image.width * image.height);
      };
      const cx = rect.x + rect.width / 2;
      const cy = rect.y + rect.height / 2;
      const fingers = (spread) => [[cx - spread / 2, cy], [cx + spread / 2, cy]];
      // One finger, then the other, then both move, one after the other:
      // each step a frame; then both lift.
      const pinch = async (from, to) => {
        const [left, right] = fingers(from);
        const touches = [await page.touchscreen.touchStart(...left), await page.touchscreen.touchStart(...right)];
        for (let step = 1; step <= 6; step++) {
          const before = await viewer.frameCount();
          const points = fingers(from + ((to - from) * step) / 6);
          for (const [i, touch] of touches.entries()) await touch.move(...points[i]);
          await viewer.frameAfter(before);
        }
        for (const touch of touches) await touch.end();
      };

      const start = await viewer.consoleText();
      const area = await squareArea();
      await pinch(40, 200);
      const zoomedIn = await squareArea();
      await pinch(200, 40);
      const back = await squareArea();
      await viewer.key('m');
      assert.ok(zoomedIn > 2 * area, `square ${area} of the view, pinched apart ${zoomedIn}`);
      assert.ok(Math.abs(back - area) < 0.05 * area, `square ${area} of the view, pinched back ${back}`);
      const zoom = 'Shift-Bouton gauche enfonc\u00e9\nShift-Bouton gauche rel\u00e2ch\u00e9\n';
      assert.equal(await viewer.consoleText(), start + zoom + zoom + start, 'two zooms, and the same modelview');
      assert.deepEqual(await page.evaluate(() => [visualViewport.scale, scrollX, scrollY]), [1, 0, 0], 'page not zoomed or scrolled');
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });
});
