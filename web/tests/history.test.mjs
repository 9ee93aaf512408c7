// The page's history (web/page/history.js) in each browser of BROWSERS:
// seeded random scripts (support/random.mjs) played live, then their
// address opened in a fresh context of the same browser and of the others
// (console bytes and panel text equal, the frame equal in the same browser
// and within support/frames.mjs's tolerance across browsers); a reload;
// Undo, Redo and every position of the History slider against a fresh play
// of the shortened script; a new input after Undo dropping the rest; a
// history that ended the program; the bad links, each refused with its
// reason in the alert; the saved script played by play-desktop against
// the page's console; and a key pressed twice (two actions) against a key
// held down that the browser repeats (one). The address offline is in
// offline.test.mjs.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import * as code from '../page/history-code.js';

import { BROWSERS, ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { compareFrames } from './support/frames.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { Random, randomScript } from './support/random.mjs';
import { parseScript } from './support/script.mjs';
import { servedSiteAndBrowsers } from './support/served.mjs';

const LINK_SEEDS = [1, 2];
const LINK_STEPS = 25;
const STEP_SEED = 3;
const STEP_STEPS = 8;
// A history long enough for several checkpoints (web/page/checkpoints.js
// takes one every SPACING events): random scripts played one after another.
const LONG_SEEDS = Array.from({ length: 12 }, (_, i) => 11 + i);
const LONG_STEPS = 40;
const LONG_POINTS = 12;

// A random script's lines, without its capture (the tests take the frame).
const scriptLines = (seed, steps) => randomScript(seed, steps).flat();

// What the page shows: the console's text, the state panel's cells and
// last operation, the frame, whether the program ended, and the address.
async function stateOf(viewer) {
  await viewer.settle();
  const page = viewer.page;
  const ended = await page.evaluate(() => document.documentElement.dataset.exitStatus);
  return {
    console: await viewer.consoleText(),
    panel: await page.$$eval('#state td, #operation', (cells) => cells.map((cell) => cell.textContent)),
    frame: await viewer.capture(),
    ended: ended ?? null,
    url: await page.evaluate(() => location.href),
  };
}

// `got` against `want`: the same text everywhere, the frame equal (same
// browser) or within the frame tests' tolerance (another browser).
function assertSameState(want, got, what, { exact = true } = {}) {
  assert.equal(got.console, want.console, `${what}: console`);
  assert.deepEqual(got.panel, want.panel, `${what}: panel`);
  assert.equal(got.ended, want.ended, `${what}: ended`);
  if (exact) {
    assert.ok(Buffer.compare(Buffer.from(got.frame.rgb), Buffer.from(want.frame.rgb)) === 0, `${what}: frame pixels differ`);
  } else {
    const { faults } = compareFrames(want.frame, got.frame, { depthTies: true });
    assert.deepEqual(faults.slice(0, 3), [], `${what}: frame`);
  }
}

const slider = (viewer) => viewer.page.$eval('#history-slider', (s) => ({ max: Number(s.max), value: Number(s.value) }));

// Waits for a rebuilt page: ready, the slider at `value`.
function rebuilt(viewer, value) {
  return viewer.waitFor(`the page rebuilt at action ${value}`, (v) => document.documentElement.dataset.ready === '1' &&
      Number(document.getElementById('history-slider').value) === v, value,
  () => viewer.page.evaluate(() => `ready=${document.documentElement.dataset.ready}, ` +
      `slider=${document.getElementById('history-slider').value}`));
}

describe('the history, its undo and its address', () => {
  let site;
  let browsers;
  servedSiteAndBrowsers((served) => ({ site, browsers } = served));

  // A page of `url` in a fresh context of `browser` (nothing kept from
  // the other pages: a new tab of a new profile).
  async function openFresh(browser, url) {
    const context = await browser.createBrowserContext();
    const viewer = await ViewerPage.open(
      { newPage: () => context.newPage(), browserName: browser.browserName, watchPids: browser.watchPids }, url);
    const close = viewer.close.bind(viewer);
    viewer.close = async () => {
      await close();
      await context.close();
    };
    return viewer;
  }

  async function playLive(browser, lines) {
    const viewer = await ViewerPage.open(browser, site.url);
    await viewer.play([...lines, 'frame'].join('\n'));
    return viewer;
  }

  for (const name of BROWSERS) {
    for (const seed of LINK_SEEDS) {
      test(`${name}: seed ${seed}: the link rebuilds the state in a fresh page of each browser, and after a reload`,
        { timeout: 600000 }, async (t) => {
          const browser = browsers.get(name);
          const live = await playLive(browser, scriptLines(seed, LINK_STEPS));
          try {
            const want = await stateOf(live);
            const { max } = await slider(live);
            t.diagnostic(`${max} actions; link ${want.url.length - site.url.length} characters after the address`);
            assert.ok(want.url.includes(`#v${code.VERSION}.`), want.url);
            for (const [other, otherBrowser] of browsers) {
              const fresh = await openFresh(otherBrowser, want.url);
              try {
                assertSameState(want, await stateOf(fresh), `the link in ${other}`, { exact: other === name });
                assert.deepEqual(await slider(fresh), { max, value: max });
                assert.deepEqual(fresh.errors, []);
              } finally {
                await fresh.close();
              }
            }
            await live.page.reload({ waitUntil: 'load' });
            await rebuilt(live, max);
            assertSameState(want, await stateOf(live), 'after a reload');
            assert.deepEqual(live.errors, []);
          } finally {
            await live.close();
          }
        });
    }

    test(`${name}: Undo, Redo and every slider position show what a fresh play of the shortened script shows`,
      { timeout: 900000 }, async () => {
        const browser = browsers.get(name);
        const lines = scriptLines(STEP_SEED, STEP_STEPS);
        const live = await ViewerPage.open(browser, site.url);
        try {
          // Where each action starts among the lines: the slider's max grows.
          const firstLineOf = [];
          for (const [i, command] of parseScript(lines.join('\n')).entries()) {
            await live.run(command);
            const { max } = await slider(live);
            while (firstLineOf.length < max) firstLineOf.push(i);
          }
          const actions = firstLineOf.length;
          assert.ok(actions >= 3, `only ${actions} actions`);
          const states = [];
          states[actions] = await stateOf(live);
          // Back one position at a time with the keyboard on the slider,
          // then Undo to the start.
          await live.page.focus('#history-slider');
          for (let k = actions - 1; k >= 0; k--) {
            if (k >= 1) await live.page.keyboard.press('ArrowLeft');
            else await live.page.click('#history-undo');
            await rebuilt(live, k);
            states[k] = await stateOf(live);
            const fresh = await ViewerPage.open(browser, site.url);
            try {
              await fresh.play([...lines.slice(0, firstLineOf[k]), 'frame'].join('\n'));
              const want = await stateOf(fresh);
              assertSameState({ ...want, url: '' }, { ...states[k], url: '' }, `slider at ${k} of ${actions}`);
            } finally {
              await fresh.close();
            }
            assert.equal(await live.page.$eval('#history-undo', (b) => b.disabled), k === 0);
          }
          assert.equal(states[0].url, site.url, 'the start has no fragment');
          // Redo back to the end, each state as before.
          for (let k = 1; k <= actions; k++) {
            await live.page.click('#history-redo');
            await rebuilt(live, k);
            assertSameState(states[k], await stateOf(live), `redo to ${k}`);
          }
          assert.equal(await live.page.$eval('#history-redo', (b) => b.disabled), true);

          // Two back, then a key: the two undone actions are gone, the key
          // is the last action, and its link rebuilds that.
          await live.page.click('#history-undo');
          await rebuilt(live, actions - 1);
          await live.page.click('#history-undo');
          await rebuilt(live, actions - 2);
          await live.page.focus('#canvas');
          await live.run({ verb: 'key', args: ['g'] });
          await live.run({ verb: 'key', args: ['m'] });
          assert.deepEqual(await slider(live), { max: actions, value: actions });
          const after = await stateOf(live);
          assert.ok(after.console.startsWith(states[actions - 2].console), 'the console goes on from the undone state');
          const fresh = await ViewerPage.open(browser, site.url);
          try {
            await fresh.play([...lines.slice(0, firstLineOf[actions - 2]), 'key g', 'key m', 'frame'].join('\n'));
            assertSameState({ ...(await stateOf(fresh)), url: '' }, { ...after, url: '' }, 'a new input after Undo');
          } finally {
            await fresh.close();
          }
          const linked = await openFresh(browser, after.url);
          try {
            assertSameState(after, await stateOf(linked), 'the link after a new input');
          } finally {
            await linked.close();
          }
          assert.deepEqual(live.errors, []);
        } finally {
          await live.close();
        }
      });

    test(`${name}: checkpoints: every slider position of a long history, reached in any order, shows what a fresh page ` +
      'of its link shows, also after a new branch', { timeout: 1200000 }, async (t) => {
      const browser = browsers.get(name);
      const live = await ViewerPage.open(browser, site.url);
      try {
        // Live: checkpoints are taken as the inputs come.
        for (const seed of LONG_SEEDS) await live.play([...scriptLines(seed, LONG_STEPS), 'frame'].join('\n'));
        const events = code.decode((await live.page.evaluate(() => location.hash)).slice(1)).events;
        t.diagnostic(`${events.length} events, ${events.filter((e) => e[0] !== 'D').length} inputs`);
        assert.ok(events.length >= 1500, `only ${events.length} events: too few for several checkpoints`);
        const random = new Random(7);
        // A fresh page of the address the page shows after a jump to `k`.
        const check = async (k, what) => {
          await live.page.$eval('#history-slider', (slider, v) => {
            slider.value = String(v);
            slider.dispatchEvent(new Event('input', { bubbles: true }));
          }, k);
          await rebuilt(live, k);
          const got = await stateOf(live);
          const fresh = await openFresh(browser, got.url);
          try {
            assertSameState(await stateOf(fresh), got, `${what}: slider at ${k}`);
            assert.deepEqual(fresh.errors, []);
          } finally {
            await fresh.close();
          }
        };
        const { max } = await slider(live);
        const points = [0, max, 1, max - 1];
        while (points.length < LONG_POINTS) points.push(random.int(0, max));
        for (const k of points) await check(k, 'jumps');
        // A new action halfway drops the actions after it: the checkpoints
        // after it go, those before it stay.
        const half = Math.floor(max / 2);
        await check(half, 'before the branch');
        await live.page.focus('#canvas');
        await live.run({ verb: 'key', args: ['g'] });
        await live.run({ verb: 'key', args: ['m'] });
        await live.settle();
        const branched = await slider(live);
        assert.deepEqual(branched, { max: half + 2, value: half + 2 });
        for (const k of [half + 2, half + 1, 0, half, random.int(0, half)]) await check(k, 'after the branch');
        assert.deepEqual(live.errors, []);
      } finally {
        await live.close();
      }
    });

    test(`${name}: a history that ended the program rebuilds the ended page; Start again clears the address`,
      { timeout: 300000 }, async () => {
        const browser = browsers.get(name);
        // Escape in the middle of a drag.
        const live = await playLive(browser, ['key g', 'press 1 300 200', 'drag 320 210', 'drag 340 230', 'frame', 'key m',
          'key Escape']);
        try {
          const want = await stateOf(live);
          assert.equal(want.ended, '0');
          const fresh = await openFresh(browser, want.url);
          try {
            assertSameState(want, await stateOf(fresh), 'the ended link');
            // Undo takes the Escape back: the program runs again.
            await fresh.page.click('#history-undo');
            await fresh.waitFor('the program running again', () => document.documentElement.dataset.ready === '1' &&
              document.documentElement.dataset.exitStatus === undefined);
            assert.ok(want.console.startsWith(await fresh.consoleText()));
            assert.deepEqual(fresh.errors, []);
          } finally {
            await fresh.close();
          }
          await live.page.mouse.up(); // the drag Escape ended
          await live.page.click('#start-again');
          await live.waitFor('a fresh start', () => document.documentElement.dataset.ready === '1');
          assert.equal(await live.page.evaluate(() => location.hash), '');
          assert.deepEqual(await slider(live), { max: 0, value: 0 });
        } finally {
          await live.close();
        }
      });

    // Bad links: the reason the alert gives for each. (Every refusal of
    // the format is in history-code.test.mjs; these go through the page.)
    const far = 'v1.ARBtgIABAA';
    const BAD = [
      ['garbage', 'hello', /does not start with a format number/],
      ['truncated', 'v1.AnAAAA', /cut short/],
      ['a future version', 'v9.AA', /newer page \(format 9/],
      ['positions far outside the window', far, /far outside the window/],
      ['a count that claims more inputs than it holds', 'v1.BXAAAADEcAEAAA', /claims 5 inputs but holds 3/],
      ['inputs after an Escape', 'v1.AhAbAAAQbQAA', /inputs after Escape/],
      ['more than the limit of inputs', 'v1.oZwB', /more than the limit of 20000/],
      ['a fragment of a megabyte', `v1.${'A'.repeat(1000000)}`, /1000003 characters long/],
    ];
    test(`${name}: bad links start the page afresh with the reason in an alert`, { timeout: 300000 }, async () => {
      const browser = browsers.get(name);
      const fresh = await ViewerPage.open(browser, site.url);
      const start = await stateOf(fresh);
      await fresh.close();
      for (const [what, fragment, reason] of BAD) {
        const viewer = await ViewerPage.open(browser, `${site.url}#${fragment}`);
        try {
          const alert = await viewer.page.$eval('[role="alert"]', (a) => (a.hidden ? null : a.textContent));
          assert.match(alert ?? '', /^This link could not be read: /, what);
          assert.match(alert, reason, what);
          const state = await stateOf(viewer);
          assertSameState({ ...start, url: site.url }, state, `${what}: a fresh start`);
          assert.deepEqual(viewer.errors, [], what);
          // Responsive: a key reaches the program.
          await viewer.run({ verb: 'key', args: ['m'] });
          await viewer.settle();
          assert.ok((await viewer.consoleText()).length > start.console.length, `${what}: m printed nothing`);
        } finally {
          await viewer.close();
        }
      }
    });

    test(`${name}: Save script: play-desktop playing it prints the page's console`, { timeout: 600000 }, async () => {
      const browser = browsers.get(name);
      const viewer = await ViewerPage.open(browser, site.url);
      try {
        // What the page hands the browser to save, kept as it goes by.
        await viewer.page.evaluate(() => {
          const make = URL.createObjectURL;
          URL.createObjectURL = (blob) => {
            window.tvSaved = blob.text();
            return make.call(URL, blob);
          };
        });
        await viewer.play([...scriptLines(LINK_SEEDS[0], LINK_STEPS), 'frame'].join('\n'));
        await viewer.page.click('#history-save');
        const script = await viewer.page.evaluate(() => window.tvSaved);
        assert.match(await viewer.page.$eval('#history-status', (s) => s.textContent), /^Saved transform-viewer-history.txt/);
        const dir = join(WORK_DIR, 'history', `saved-${name}`);
        await mkdir(dir, { recursive: true });
        const desktop = await playDesktop(script, dir);
        assert.equal(desktop.status, 'running');
        assert.equal(await viewer.consoleText(), desktop.stdout.toString('latin1'));
      } finally {
        await viewer.close();
      }
    });

    test(`${name}: Up pressed twice is two actions; Up held down, repeated by the browser, is one`,
      { timeout: 300000 }, async () => {
        const browser = browsers.get(name);
        const viewer = await ViewerPage.open(browser, site.url);
        try {
          await viewer.page.focus('#canvas');
          await viewer.page.keyboard.press('ArrowUp');
          await viewer.settle();
          const once = await stateOf(viewer);
          await viewer.page.keyboard.press('ArrowUp');
          await viewer.settle();
          assert.deepEqual(await slider(viewer), { max: 2, value: 2 }, 'Up, Up');
          const twice = await stateOf(viewer);
          // Held: more keydowns before the keyup, which the browser sends
          // as its auto-repeat (KeyboardEvent.repeat).
          await viewer.page.keyboard.down('ArrowUp');
          await viewer.settle();
          await viewer.page.keyboard.down('ArrowUp');
          await viewer.settle();
          await viewer.page.keyboard.down('ArrowUp');
          await viewer.page.keyboard.up('ArrowUp');
          const held = await stateOf(viewer);
          assert.deepEqual(await slider(viewer), { max: 3, value: 3 }, 'Up, Up, then Up held');
          // The program had five presses of Up, the last two flagged as the
          // browser's repeats, each after a release (as X repeats a key).
          const { events, error } = code.decode(new URL(held.url).hash);
          assert.equal(error, undefined);
          const ups = events.filter((e) => e[1] === 101 && (e[0] === 'S' || e[0] === 'U'));
          assert.deepEqual(ups.map((e) => e[0] + (e[5] === code.REPEAT ? '+' : '')),
            ['S', 'U', 'S', 'U', 'S', 'U', 'S+', 'U', 'S+', 'U']);
          assert.notEqual(held.console, twice.console, 'the held Up did something');

          // Undo takes the held Up back whole, then one press.
          await viewer.page.click('#history-undo');
          await rebuilt(viewer, 2);
          assertSameState({ ...twice, url: '' }, { ...(await stateOf(viewer)), url: '' }, 'Undo of the held Up');
          await viewer.page.click('#history-undo');
          await rebuilt(viewer, 1);
          assertSameState({ ...once, url: '' }, { ...(await stateOf(viewer)), url: '' }, 'Undo of the second Up');
          // The held Up's link, in a fresh page: the same three actions.
          const linked = await openFresh(browser, held.url);
          try {
            assertSameState(held, await stateOf(linked), 'the link with a held Up');
            assert.deepEqual(await slider(linked), { max: 3, value: 3 });
          } finally {
            await linked.close();
          }
          assert.deepEqual(viewer.errors, []);
        } finally {
          await viewer.close();
        }
      });

    // A link of format 1, made before the repeat flag: Up, Up with nothing
    // between, then Left, which the page then took for an Up held and a Left.
    test(`${name}: a link of format 1 rebuilds its state with the actions it had`, { timeout: 300000 }, async () => {
      const browser = browsers.get(name);
      const fresh = await ViewerPage.open(browser, site.url);
      let want;
      try {
        await fresh.play('key Up\nkey Up\nkey Left\nframe\n');
        want = await stateOf(fresh);
      } finally {
        await fresh.close();
      }
      const viewer = await openFresh(browser, `${site.url}#v1.BiBlFCgAMGUAACBlAAAAMGUAACBkAAAwZAAA`);
      try {
        assertSameState({ ...want, url: '' }, { ...(await stateOf(viewer)), url: '' }, 'the format 1 link');
        assert.deepEqual(await slider(viewer), { max: 2, value: 2 });
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });

    test(`${name}: Ctrl+Z on the view goes to the program, not to Undo; Copy link says what it did`, { timeout: 120000 }, async (t) => {
      const browser = browsers.get(name);
      const viewer = await ViewerPage.open(browser, site.url);
      try {
        await viewer.play('key g\n');
        const before = await viewer.consoleText();
        await viewer.play('keydown Ctrl\nkey z\nkeyup Ctrl\nframe\n');
        assert.deepEqual(await slider(viewer), { max: 2, value: 2 }, 'Ctrl+Z is an action of its own');
        assert.equal(await viewer.consoleText(), before, 'the program does nothing with Ctrl+Z');
        const events = await viewer.page.evaluate(() => location.hash);
        assert.match(events, new RegExp(`^#v${code.VERSION}\\.`));
        await viewer.page.click('#history-copy');
        await viewer.waitFor('a status message', () => document.getElementById('history-status').textContent !== '');
        const said = await viewer.page.$eval('#history-status', (s) => s.textContent);
        const url = await viewer.page.evaluate(() => location.href);
        // Headless browsers may refuse the clipboard; the page says which.
        assert.match(said, new RegExp(`^Link copied: ${url.length} characters, 2 actions\\.$|^The browser would not copy`));
        t.diagnostic(said);
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });
  }
});
