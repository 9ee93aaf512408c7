// The viewer's own page in each headless browser with real input events: the
// window's title, size and focus, a one-finger touch drag against the
// desktop's left drag, and a console that follows its newest line. (The
// GLUT layer's tests, web/glut/test/, cover keys, pointer, focus, scrolling,
// context menu, idle frames, exit and the WebGL messages on their own page.)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { TRACKBALL_DRAG } from './cases.mjs';
import { ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { dragLines } from './support/script.mjs';
import { forEachBrowser, servedSite } from './support/served.mjs';

// The one definition of the title, which the C++ of both builds also takes.
const WINDOW_TITLE = readFileSync(new URL('../../data/window-title.txt', import.meta.url), 'utf8').replace(/\n$/, '');

// The desktop's console after the touch drag's script, played once.
let touchDesktop;

forEachBrowser('the page', (browserName) => {
  let site;
  let browser;

  servedSite(browserName, (served) => ({ site, browser } = served));

  const open = () => ViewerPage.open(browser, site.url);

  test(`${browserName}: the canvas is the 640x480 window, titled like it, with the keyboard focus`, async () => {
    const viewer = await open();
    const { page } = viewer;
    try {
      assert.equal(await page.title(), WINDOW_TITLE);
      const canvas = await page.$eval('#canvas', (c) => {
        const r = c.getBoundingClientRect();
        return { width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height };
      });
      assert.deepEqual(canvas, { width: 640, height: 480, cssWidth: 640, cssHeight: 480 });
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: a one-finger touch drag turns the scene like a left-button drag`, async () => {
    const script = [...dragLines(TRACKBALL_DRAG), 'key m', ''].join('\n');
    touchDesktop ??= playDesktop(script + 'key Escape\n', join(WORK_DIR, 'touch-drag'));
    const desktop = await touchDesktop;
    const viewer = await open();
    const { origin } = viewer;
    try {
      await viewer.touchDrag(TRACKBALL_DRAG.map(([x, y]) => [origin.x + x, origin.y + y]));
      await viewer.key('m');
      await viewer.key('Escape');
      await viewer.waitExit();
      assert.equal(await viewer.consoleText(), desktop.stdout.toString('latin1'));
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: follows the console to its newest line`, async () => {
    const viewer = await open();
    const { page } = viewer;
    try {
      for (let i = 0; i < 12; i++) await viewer.key('m');
      await viewer.settle();
      const { top, height, client } = await page.$eval('#console', (c) => ({
        top: c.scrollTop,
        height: c.scrollHeight,
        client: c.clientHeight,
      }));
      assert.ok(height > client, 'twelve dumps should overflow the console');
      assert.ok(Math.abs(top + client - height) <= 1, `scrolled to ${top} + ${client} of ${height}`);
    } finally {
      await viewer.close();
    }
  });
});

