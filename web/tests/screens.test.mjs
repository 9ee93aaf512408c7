// The page on every screen, with real touch input: on laptops, desktops,
// tablets and phones (upright and on their side) the first screen shows the
// whole view together with what that screen must show of the live numbers
// and the console (SCREENS), each whole and none over another; nothing
// scrolls sideways, also at 200 % zoom; the view is 4:3 on whole pixels with
// a backing store of as many pixels as the screen shows; a touch drag on a
// scaled-down view (and a mouse drag on a scaled-up one) turns the scene
// exactly as the same drag in window pixels does on the desktop; Enlarge
// shows the console as tall as the screen; a swipe outside the window
// scrolls the page; two fingers zoom.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { TRACKBALL_DRAG } from './cases.mjs';
import { ViewerPage } from './support/browser.mjs';
import { pressButton } from './support/controls.mjs';
import { playDesktop } from './support/desktop.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { decodePng } from './support/png.mjs';
import { dragLines } from './support/script.mjs';
import { forEachBrowser, servedSite } from './support/served.mjs';

const touchScreen = { isMobile: true, hasTouch: true };
// Each screen, with what its first screen must show together, whole and
// apart: the view always; `numbers`, the last operation and the modelview
// table (`operation: false`: the modelview alone); `trackball`, the
// quaternion and the composition count; `dump`, the console's last dump
// and the lines after it. `beside`: the modelview table right of the view.
// `dumpWhole`: a dump line shows whole in the console's box, without
// scrolling it sideways. `least`: the view's least CSS width.
const LAPTOP = { deviceScaleFactor: 1, numbers: true, trackball: true, dump: true, dumpWhole: true };
export const SCREENS = [
  { name: 'laptop 1280x720', width: 1280, height: 720, ...LAPTOP },
  { name: 'laptop 1366x768', width: 1366, height: 768, ...LAPTOP },
  { name: 'laptop 1440x900', width: 1440, height: 900, ...LAPTOP },
  { name: 'laptop 1536x864', width: 1536, height: 864, ...LAPTOP },
  { name: 'desktop 1920x1080', width: 1920, height: 1080, ...LAPTOP, least: 800 },
  { name: 'desktop 2560x1440', width: 2560, height: 1440, ...LAPTOP, least: 800 },
  { name: 'tablet 768x1024', width: 768, height: 1024, deviceScaleFactor: 2, ...touchScreen, numbers: true, dumpWhole: true },
  { name: 'tablet 1024x768', width: 1024, height: 768, deviceScaleFactor: 2, ...touchScreen, numbers: true, dumpWhole: true },
  { name: 'phone 360x740', width: 360, height: 740, deviceScaleFactor: 3, ...touchScreen, numbers: true, operation: false },
  { name: 'phone 390x844', width: 390, height: 844, deviceScaleFactor: 3, ...touchScreen, numbers: true, operation: false },
  { name: 'phone on its side 740x360', width: 740, height: 360, deviceScaleFactor: 3, ...touchScreen, numbers: true,
    operation: false, beside: true },
  { name: 'phone on its side 844x390', width: 844, height: 390, deviceScaleFactor: 3, ...touchScreen, numbers: true,
    operation: false, beside: true },
  { name: 'small phone 320x640', width: 320, height: 640, deviceScaleFactor: 2, ...touchScreen },
  { name: 'zoomed to 200% 640x360', width: 640, height: 360, deviceScaleFactor: 2 },
];
export const PHONE = SCREENS.find(({ name }) => name === 'phone 360x740');

const viewportOf = ({ width, height, deviceScaleFactor, isMobile = false, hasTouch = false }) =>
  ({ width, height, deviceScaleFactor, isMobile, hasTouch });

// Where things are on the page as laid out, CSS pixels of the first screen.
// Each region's box is the part of it that shows: within the boxes that
// clip it (the state tables scroll sideways in theirs).
function layout() {
  const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height });
  const shown = (element) => {
    const r = box(element.getBoundingClientRect());
    const clipped = { ...r };
    for (let e = element.parentElement; e && e !== document.body; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const c = e.getBoundingClientRect();
      const left = c.left + e.clientLeft;
      const top = c.top + e.clientTop;
      clipped.left = Math.max(clipped.left, left);
      clipped.top = Math.max(clipped.top, top);
      clipped.right = Math.min(clipped.right, left + e.clientWidth);
      clipped.bottom = Math.min(clipped.bottom, top + e.clientHeight);
    }
    // Within half a pixel: a table as wide as its box may end a fraction
    // of a layout unit past it.
    return { ...r, whole: clipped.left <= r.left + 0.5 && clipped.top <= r.top + 0.5 && clipped.right >= r.right - 0.5
      && clipped.bottom >= r.bottom - 0.5 };
  };
  const canvas = document.getElementById('canvas');
  const log = document.getElementById('console');
  const style = getComputedStyle(log);
  const text = log.textContent;
  const logBox = log.getBoundingClientRect();
  // The text from `from` to the end, as the boxes of its lines.
  const linesFrom = (from) => {
    const range = document.createRange();
    const walker = document.createTreeWalker(log, NodeFilter.SHOW_TEXT);
    let at = 0;
    let started = false;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!started && at + node.length > from) {
        range.setStart(node, from - at);
        started = true;
      }
      at += node.length;
      range.setEnd(node, node.length);
    }
    return [...range.getClientRects()].filter((r) => r.width > 0).map(box);
  };
  const lastDump = text.lastIndexOf('\n', text.lastIndexOf('(0)\t\t')) + 1;
  const dumpLines = linesFrom(lastDump);
  return {
    scrollWidth: document.documentElement.scrollWidth,
    visualWidth: visualViewport.width,
    scale: visualViewport.scale,
    screen: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    ratio: devicePixelRatio,
    canvas: { ...box(canvas.getBoundingClientRect()), storeWidth: canvas.width, storeHeight: canvas.height },
    regions: {
      view: shown(canvas),
      operation: shown(document.getElementById('operation')),
      modelview: shown(document.getElementById('modelview')),
      quaternion: shown(document.querySelector('#trackball .quaternion')),
      count: shown(document.querySelector('#trackball .count')),
      console: shown(log),
    },
    // The last dump and the lines after it, within the console's box as
    // scrolled now.
    dump: {
      lines: dumpLines.length,
      shown: dumpLines.length > 0 && dumpLines.every((r) => r.top >= logBox.top + log.clientTop
        && r.bottom <= logBox.top + log.clientTop + log.clientHeight),
    },
    console: {
      ...box(logBox),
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
            const shownText = piece.replace(/\s+$/, '');
            if (shownText) {
              range.setStart(node, start);
              range.setEnd(node, start + shownText.length);
              right = Math.max(right, range.getBoundingClientRect().right - logBox.left);
            }
            start += piece.length + 1;
          }
        }
        return right;
      })(),
    },
    viewer: box(document.querySelector('.viewer').getBoundingClientRect()),
    controls: box(document.querySelector('.controls').getBoundingClientRect()),
  };
}

const onScreen = (r, screen) => r.whole && r.left >= 0 && r.top >= 0 && r.right <= screen.width + 0.5 && r.bottom <= screen.height + 0.5;
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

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
        const first = Object.fromEntries(Object.entries(l.regions).map(([name, r]) => [name, onScreen(r, l.screen)]));
        t.diagnostic(`sideways scroll ${l.scrollWidth - l.visualWidth} px; canvas ${l.canvas.width}x${l.canvas.height} CSS px at `
          + `(${l.canvas.left}, ${l.canvas.top}), ${(100 * visible).toFixed(0)} % on the first screen; backing store `
          + `${l.canvas.storeWidth}x${l.canvas.storeHeight} at ratio ${l.ratio}`);
        t.diagnostic(`on the first screen: ${Object.entries(first).map(([name, yes]) => `${name} ${yes ? 'yes' : 'no'}`).join(', ')}, `
          + `last dump ${l.dump.shown && first.console ? 'yes' : 'no'}`);

        assert.equal(l.scale, 1, 'the page is not zoomed out to fit');
        assert.equal(l.screen.width, screen.width, 'layout viewport as wide as the screen');
        assert.ok(l.scrollWidth <= l.visualWidth, `page ${l.scrollWidth} px wide on a ${l.visualWidth} px screen`);

        // The view: 4:3 on whole pixels, as wide as the screen lets it.
        assert.ok(Math.abs(l.canvas.width * 3 - l.canvas.height * 4) < 0.01, `${l.canvas.width}x${l.canvas.height}`);
        assert.equal(l.canvas.width % 4, 0, `canvas ${l.canvas.width} px wide: its height is not whole pixels`);
        assert.ok(l.canvas.width >= (screen.least ?? Math.min(240, screen.width - 24)), `canvas only ${l.canvas.width} px wide`);

        // What this screen shows together on its first screen: whole, and
        // apart from each other.
        const wanted = ['view'];
        if (screen.numbers) wanted.push(...(screen.operation === false ? [] : ['operation']), 'modelview');
        if (screen.trackball) wanted.push('quaternion', 'count');
        if (screen.dump) wanted.push('console');
        for (const name of wanted) {
          const r = l.regions[name];
          assert.ok(first[name], `${name} at (${r.left}, ${r.top})-(${r.right}, ${r.bottom})${r.whole ? '' : ', cut by its box,'} `
            + `on a ${l.screen.width}x${l.screen.height} screen`);
        }
        for (const [i, a] of wanted.entries()) {
          for (const b of wanted.slice(i + 1)) assert.ok(!overlap(l.regions[a], l.regions[b]), `${a} and ${b} overlap`);
        }
        if (screen.dump) assert.ok(l.dump.lines >= 4 && l.dump.shown, `the last dump's ${l.dump.lines} lines shown in the console's box`);
        if (screen.beside) {
          assert.ok(l.regions.modelview.left >= l.regions.view.right && l.regions.modelview.top < l.regions.view.bottom,
            'the modelview table beside the view');
        }

        // Sharp: the backing store is the displayed size in device pixels.
        assert.equal(l.canvas.storeWidth, Math.round(l.canvas.width * l.ratio), 'backing store width');
        assert.equal(l.canvas.storeHeight, Math.round(l.canvas.height * l.ratio), 'backing store height');

        // The console: every dump line on one row (no wrapping), the box a
        // whole number of rows high, and from a tablet's width up every line
        // shown whole without scrolling it sideways; narrower, the box
        // scrolls.
        const c = l.console;
        assert.ok(c.lines > 60, `${c.lines} lines of output`);
        assert.equal(c.scrollHeight, c.lines * c.lineHeight + c.padding, 'one row per line');
        assert.equal((c.clientHeight - c.padding) % c.lineHeight, 0, `box ${c.clientHeight - c.padding} px high`);
        assert.ok(c.right <= l.screen.width && c.left >= 0, 'console box on the screen');
        if (screen.dumpWhole) assert.ok(c.textRight <= c.clientWidth, `lines end at ${c.textRight} px in a ${c.clientWidth} px box`);

        // The controls follow the viewer, within the screen's width.
        assert.ok(l.controls.top >= l.viewer.bottom && l.controls.right <= l.screen.width, 'controls below the viewer');
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });
  }

  test(`${browserName}: Enlarge shows the console as tall as the screen, following its newest line, and back`, { timeout: 60000 }, async () => {
    const laptop = SCREENS[0];
    const viewer = await ViewerPage.open(browser, site.url, viewportOf(laptop));
    const { page } = viewer;
    try {
      for (let i = 0; i < 12; i++) await viewer.key('m');
      await viewer.settle();
      const state = () => page.evaluate(() => {
        const log = document.getElementById('console');
        const r = log.getBoundingClientRect();
        const style = getComputedStyle(log);
        return {
          rows: (log.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) / parseFloat(style.lineHeight),
          top: r.top,
          bottom: r.bottom,
          atEnd: log.scrollTop + log.clientHeight >= log.scrollHeight - 1,
          pressed: document.getElementById('console-size').getAttribute('aria-pressed'),
          canvas: document.getElementById('canvas').clientWidth,
        };
      });
      const before = await state();
      await pressButton(page, 'Enlarge', 'click');
      await viewer.settle();
      const enlarged = await state();
      await viewer.key('m'); // the focus stayed on the view
      await viewer.settle();
      const followed = await state();
      await pressButton(page, 'Enlarge', 'click');
      await viewer.settle();
      const back = await state();
      assert.equal(before.pressed, 'false');
      assert.ok(before.atEnd, 'the newest line in view');
      assert.equal(enlarged.pressed, 'true');
      assert.ok(enlarged.rows >= 2 * before.rows, `${enlarged.rows} rows enlarged, ${before.rows} before`);
      assert.ok(enlarged.top >= 0 && enlarged.bottom <= laptop.height, `the enlarged box at ${enlarged.top}-${enlarged.bottom}, whole on the screen`);
      assert.ok(enlarged.atEnd && followed.atEnd, 'the newest line in view, also after a new dump');
      assert.deepEqual([back.pressed, back.rows, back.canvas], ['false', before.rows, before.canvas], 'back as it was');
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });

  // The view scaled down on the phone (a touch drag) and up on a desktop (a
  // mouse drag): positions still fall in the window's own pixels.
  const DESKTOP = SCREENS.find(({ name }) => name === 'desktop 1920x1080');
  for (const [screen, how] of [[PHONE, 'touch'], [DESKTOP, 'mouse']]) {
    test(`${browserName}: a ${how} drag on the ${screen.name} view turns the scene as the same drag in window pixels on the desktop`, { timeout: 120000 }, async () => {
      const viewer = await ViewerPage.open(browser, site.url, viewportOf(screen));
      const { page } = viewer;
      try {
        const rect = await page.$eval('#canvas', (c) => {
          const r = c.getBoundingClientRect();
          return { left: r.left, top: r.top, width: r.width };
        });
        assert.ok(how === 'touch' ? rect.width < 400 : rect.width > 800, `canvas ${rect.width} px wide: not scaled`);
        // The drag's points on the screen, whole CSS pixels of the page (as
        // puppeteer sends touches), and the window pixels they fall in.
        const scale = rect.width / 640;
        const css = TRACKBALL_DRAG.map(([x, y]) => [Math.round(rect.left + x * scale), Math.round(rect.top + y * scale)]);
        const points = css.map(([x, y]) => [windowPixel(x - rect.left, rect.width), windowPixel(y - rect.top, rect.width)]);
        const script = [...dragLines(points), 'key m', ''].join('\n');
        const desktop = await playDesktop(script + 'key Escape\n', join(WORK_DIR, `${how}-drag-scaled`));

        if (how === 'touch') {
          await viewer.touchDrag(css);
        } else {
          const [first, ...rest] = css;
          await page.mouse.move(...first);
          await page.mouse.down();
          await viewer.settle();
          for (const point of rest) {
            const before = await viewer.frameCount();
            await page.mouse.move(...point);
            await viewer.frameAfter(before);
          }
          await viewer.settle();
          await page.mouse.up();
        }
        await viewer.key('m');
        await viewer.key('Escape');
        await viewer.waitExit();
        assert.equal(await viewer.consoleText(), desktop.stdout.toString('latin1'));
        assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0], 'the drag did not scroll the page');
      } finally {
        await viewer.close();
      }
    });
  }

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
