// The page's on-screen buttons with real input (touch taps, mouse clicks
// and drags): each key button against the same key typed on the
// keyboard in a fresh page (equal console, equal frame); the Shift toggle
// with the arrow buttons and with a touch drag on the canvas; the turn and
// zoom buttons against the same drags on the desktop viewer; and buttons
// and keys used together without losing the keyboard focus.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { VIEWPORT, ViewerPage } from './support/browser.mjs';
import { dumpCount, pressButton, sameImage, waitForDumps, waitForLines } from './support/controls.mjs';
import { playDesktop } from './support/desktop.mjs';
import { compareFrames } from './support/frames.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { dragLines, line } from './support/script.mjs';
import { forEachBrowser, servedSite } from './support/served.mjs';

// Tall enough that every button shows without scrolling the page (the
// players address the canvas from where it was at load).
const SCREEN = { ...VIEWPORT, height: 1440, hasTouch: true };

const RELEASED = 'Bouton gauche rel\xe2ch\xe9\n';
const SHIFT_RELEASED = 'Shift-Bouton gauche rel\xe2ch\xe9\n';

forEachBrowser('the on-screen buttons', (browserName) => {
  let site;
  let browser;

  servedSite(browserName, (served) => ({ site, browser } = served), SCREEN);

  const open = () => ViewerPage.open(browser, site.url);

  // Plays `script` with the keyboard and mouse in a fresh page.
  async function byRealInput(script) {
    const viewer = await open();
    try {
      const result = await viewer.play(script);
      if (result.status === 'running') result.frame = await viewer.capture();
      assert.deepEqual(viewer.errors, []);
      return result;
    } finally {
      await viewer.close();
    }
  }

  // Each case: the buttons tapped in order, then `m` (the dump shows the
  // working matrix); Escape alone ends the viewer instead. W then S shows
  // S doing something.
  const KEY_CASES = [
    ['Up'], ['Down'], ['Left'], ['Right'],
    ['t'], ['v'], ['f'], ['g'], ['i'], [','], ['j'], ['k'],
    ['W'], ['W', 'S'],
    ['m'],
    ['Escape'],
  ];

  for (const keys of KEY_CASES) {
    test(`${browserName}: the ${keys.join(', ')} button${keys.length > 1 ? 's' : ''} by touch, against the key${keys.length > 1 ? 's' : ''}`, { timeout: 60000 }, async () => {
      const ends = keys.at(-1) === 'Escape';
      const sequence = ends || keys.at(-1) === 'm' ? keys : [...keys, 'm'];
      const expected = await byRealInput(sequence.map((k) => `key ${k}`).join('\n') + '\n');

      const viewer = await open();
      const { page } = viewer;
      try {
        for (const name of sequence) await pressButton(page, name, 'tap');
        if (ends) {
          await viewer.waitExit();
        } else {
          await waitForDumps(page, 2);
        }
        assert.equal(await viewer.consoleText(), expected.console, 'console');
        if (ends) {
          assert.equal(await page.evaluate(() => document.documentElement.dataset.exitStatus), '0');
        } else {
          assert.ok(sameImage(await viewer.capture(), expected.frame), 'the frame the key draws');
          assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas', 'keyboard focus');
        }
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });
  }

  test(`${browserName}: Shift stays on until tapped again: the arrow buttons act as Shift+arrow meanwhile`, { timeout: 60000 }, async () => {
    const expected = await byRealInput(
      ['keydown Shift', 'key Up', 'key Left', 'key Up', 'key Right', 'key Down', 'keyup Shift', 'key Left', 'key m', ''].join('\n'),
    );
    const viewer = await open();
    const { page } = viewer;
    const pressed = () => page.$eval('::-p-aria([name="Shift"][role="button"])', (b) => b.getAttribute('aria-pressed'));
    try {
      assert.equal(await pressed(), 'false');
      await pressButton(page, 'Shift', 'tap');
      assert.equal(await pressed(), 'true');
      for (const name of ['Up', 'Left', 'Up', 'Right', 'Down']) await pressButton(page, name, 'tap');
      assert.equal(await pressed(), 'true', 'still on after the arrows');
      await pressButton(page, 'Shift', 'tap');
      assert.equal(await pressed(), 'false');
      await pressButton(page, 'Left', 'tap');
      await pressButton(page, 'm', 'tap');
      await waitForDumps(page, 2);
      assert.equal(await viewer.consoleText(), expected.console);
      assert.ok(sameImage(await viewer.capture(), expected.frame), 'frame');
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: with Shift on, a touch drag on the canvas zooms as a Shift drag does on the desktop`, { timeout: 120000 }, async () => {
    const points = line([300, 320], [340, 160], 10);
    const desktop = await playDesktop(
      ['keydown Shift', ...dragLines(points), 'keyup Shift', 'capture zoomed', 'key m', 'key Escape', ''].join('\n'),
      join(WORK_DIR, 'shift-toggle-drag'),
    );
    const viewer = await open();
    const { page, origin } = viewer;
    try {
      await pressButton(page, 'Shift', 'tap');
      await viewer.touchDrag(points.map(([x, y]) => [origin.x + x, origin.y + y]));
      await pressButton(page, 'Shift', 'tap');
      await waitForLines(page, SHIFT_RELEASED, 1);
      const result = compareFrames(desktop.frames.zoomed, await viewer.capture());
      await result.writeMarked(join(WORK_DIR, 'shift-toggle-drag', 'diff-zoomed.png'));
      assert.deepEqual(result.faults.slice(0, 5), [], 'the zoomed frame');
      await pressButton(page, 'm', 'tap');
      await pressButton(page, 'Escape', 'tap');
      await viewer.waitExit();
      assert.equal(await viewer.consoleText(), desktop.stdout.toString('latin1'));
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });

  // The console against the desktop's; the frame against the same drags
  // with the real mouse on the page, pixel for pixel. (Against the desktop's
  // frame, the page's differs here with a real mouse as well: where an axis
  // lies in the plane of the square or the triangle, the two depth buffers
  // pick a different winner at some 90 pixels.)
  test(`${browserName}: the turn and zoom buttons play the drags the desktop viewer prints, as the mouse does`, { timeout: 120000 }, async () => {
    // From the window's centre, 6 motions: turns of 60 px, zooms of 48 px
    // (a zoom is the Shift drag, up to zoom in).
    const centre = [320, 240];
    const DRAGS = [
      ['Turn left', [260, 240], false],
      ['Turn up', [320, 180], false],
      ['Turn right', [380, 240], false],
      ['Turn down', [320, 300], false],
      ['Zoom in', [320, 192], true],
      ['Zoom out', [320, 288], true],
      ['Zoom in', [320, 192], true],
    ];
    const lines = [];
    for (const [, end, zoom] of DRAGS) {
      const drag = dragLines(line(centre, end, 6));
      lines.push(...(zoom ? ['keydown Shift', ...drag, 'keyup Shift'] : drag), 'key m');
    }
    const script = [...lines, 'capture after', 'key Escape', ''].join('\n');
    const desktop = await playDesktop(script, join(WORK_DIR, 'drag-buttons'));
    const mouse = await byRealInput(script);
    assert.equal(mouse.console, desktop.stdout.toString('latin1'), 'the mouse drags on the page');

    const viewer = await open();
    const { page } = viewer;
    try {
      let turns = 0;
      let zooms = 0;
      for (const [name, , zoom] of DRAGS) {
        await pressButton(page, name, 'click');
        if (zoom) await waitForLines(page, SHIFT_RELEASED, ++zooms);
        else await waitForLines(page, RELEASED, ++turns);
        // The keyboard focus stayed on the canvas: the key reaches the viewer.
        await viewer.key('m');
      }
      await waitForDumps(page, DRAGS.length + 1);
      assert.ok(sameImage(await viewer.capture(), mouse.frames.after), 'the frame after the drags');
      await viewer.key('Escape');
      await viewer.waitExit();
      assert.equal(await viewer.consoleText(), desktop.stdout.toString('latin1'));
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: buttons and keys work together: a click or tap leaves the keys with the canvas`, { timeout: 60000 }, async () => {
    // [how, name]: a button clicked or tapped, or a key typed.
    const STEPS = [
      ['click', 't'], ['key', 'f'], ['tap', 'Up'], ['key', 'Left'], ['click', 'Turn right'],
      ['key', 'i'], ['tap', 'W'], ['key', 'Down'], ['click', 'j'], ['key', 'm'],
    ];
    const viewer = await open();
    const { page } = viewer;
    try {
      for (const [how, name] of STEPS) {
        if (how === 'key') {
          await viewer.key(name);
        } else {
          await pressButton(page, name, how);
          assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas', `focus after ${how} on ${name}`);
          if (name === 'Turn right') await waitForLines(page, RELEASED, 1);
        }
      }
      await waitForDumps(page, 2);
      const mixed = { console: await viewer.consoleText(), frame: await viewer.capture() };
      assert.deepEqual(viewer.errors, []);

      const keys = STEPS.map(([, name]) =>
        name === 'Turn right' ? dragLines(line([320, 240], [380, 240], 6)).join('\n') : `key ${name}`,
      );
      const expected = await byRealInput(keys.join('\n') + '\n');
      assert.equal(dumpCount(mixed.console), 2);
      assert.equal(mixed.console, expected.console);
      assert.ok(sameImage(mixed.frame, expected.frame), 'frame');
    } finally {
      await viewer.close();
    }
  });
});
