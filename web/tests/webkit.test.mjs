// The page in the third engine, WebKit (WebKitGTK's MiniBrowser over W3C
// WebDriver classic, support/webdriver.mjs): a link made in Chromium from a
// seeded random script rebuilds the same console and panel there, as does a
// link of the first format; a key pressed twice is two actions of the
// history, and one held down that the browser repeats is one; and a smoke
// of the page: the first frame and the start-up dump, a key, a drag,
// an on-screen button, the state panel and the service worker; and steps
// of the History slider on a long history, set back to its checkpoints,
// against fresh loads of the addresses they leave. Runs when
// TV_BROWSERS names webkit (or is unset); the link needs chromium too.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import * as code from '../page/history-code.js';

import { BROWSERS, ViewerPage, WEBKIT, launchBrowser } from './support/browser.mjs';
import { SITE_DIR } from './support/paths.mjs';
import { randomScript } from './support/random.mjs';
import { serveSite } from './support/server.mjs';
import { MINIBROWSER, WEBKIT_DRIVER, WebKitSession } from './support/webdriver.mjs';

const skip = !WEBKIT ? 'webkit is not among TV_BROWSERS'
  : !existsSync(WEBKIT_DRIVER) || !existsSync(MINIBROWSER) ? `no ${WEBKIT_DRIVER} or ${MINIBROWSER} (webkit2gtk-driver)`
  : false;

const STARTUP_DUMP = /^1\(0\)\t\t0\(1\)\t\t0\(2\)\t\t0\(3\)\t\t\n(.*\t\t\n){3}\n$/;

describe('the page in webkit', { skip }, () => {
  let site;
  let webkit;

  before(async () => {
    site = await serveSite(SITE_DIR);
    webkit = await WebKitSession.start();
  });
  after(async () => {
    await webkit?.close();
    await site?.close();
  });

  test('webkit: a link made in chromium rebuilds the same console and panel', {
    timeout: 600000,
    skip: !BROWSERS.includes('chromium') && 'the link is made in chromium, which is not among TV_BROWSERS',
  }, async (t) => {
    const chromium = await launchBrowser('chromium');
    let want;
    try {
      const page = await ViewerPage.open(chromium, site.url);
      await page.play([...randomScript(1, 25).flat(), 'frame'].join('\n'));
      want = {
        url: await page.page.evaluate(() => location.href),
        console: await page.consoleText(),
        panel: await page.page.$$eval('#state td, #operation', (cells) => cells.map((cell) => cell.textContent)),
      };
      await page.close();
    } finally {
      await chromium.close();
    }
    await webkit.open(want.url);
    await webkit.ready();
    t.diagnostic(`WebKitGTK ${webkit.version}; link ${want.url.length} characters`);
    assert.equal(await webkit.consoleText(), want.console);
    assert.deepEqual(await webkit.panel(), want.panel);
  });

  test('webkit: slider steps on a long history show what fresh loads of their addresses show', {
    timeout: 900000,
    skip: !BROWSERS.includes('chromium') && 'the history is made in chromium, which is not among TV_BROWSERS',
  }, async (t) => {
    // A random script's history, played in Chromium, twelve times over: each
    // ends with every button and modifier let go, so they follow on.
    const chromium = await launchBrowser('chromium');
    let events;
    try {
      const page = await ViewerPage.open(chromium, site.url);
      await page.play([...randomScript(2, 40).flat(), 'frame'].join('\n'));
      events = code.decode((await page.page.evaluate(() => location.hash)).slice(1)).events;
      await page.close();
    } finally {
      await chromium.close();
    }
    const long = Array.from({ length: 12 }, () => events).flat();
    const url = `${site.url}#${code.encode(long)}`;
    const actions = code.actionStarts(long).length;
    t.diagnostic(`${long.length} events, ${actions} actions`);
    assert.ok(long.length >= 2500, `only ${long.length} events`);
    const shown = async () => ({
      console: await webkit.consoleText(),
      panel: await webkit.panel(),
      url: await webkit.run('return location.href'),
    });
    for (const k of [actions - 1, Math.floor(actions / 2), 3, actions - 7]) {
      await webkit.open('about:blank');
      await webkit.open(url);
      await webkit.ready();
      // Down to half first, then to k: a checkpoint taken by a step, then
      // one taken by the link's replay.
      for (const v of [Math.floor(actions / 3), k]) {
        await webkit.run('const s = document.getElementById("history-slider"); s.value = String(arguments[0]); ' +
          's.dispatchEvent(new Event("input", { bubbles: true }));', v);
        await webkit.waitFor(`the page at action ${v}`, 'return document.documentElement.dataset.ready === "1" && ' +
          'Number(document.getElementById("history-slider").value) === arguments[0] && location.hash.length > 1', v);
      }
      await webkit.waitFor('the address of the step', 'return !location.href.startsWith(arguments[0])', url);
      const stepped = await shown();
      await webkit.open('about:blank');
      await webkit.open(stepped.url);
      await webkit.ready();
      const fresh = await shown();
      assert.equal(stepped.console, fresh.console, `slider at ${k}: console`);
      assert.deepEqual(stepped.panel, fresh.panel, `slider at ${k}: panel`);
    }
  });

  // WebDriver's code for ArrowUp.
  const UP = '\uE013';
  const down = { type: 'keyDown', value: UP };
  const up = { type: 'keyUp', value: UP };
  const slider = () => webkit.run('const s = document.getElementById("history-slider"); return [Number(s.max), Number(s.value)]');
  const actionsAre = (n) => webkit.waitFor(`${n} actions`, 'return document.getElementById("history-slider").max === arguments[0]',
    String(n));

  test('webkit: Up pressed twice is two actions; Up held down, repeated by the browser, is one', { timeout: 300000 }, async () => {
    await webkit.open(site.url);
    await webkit.ready();
    await webkit.run('document.getElementById("canvas").focus();' +
      'window.tvRepeats = 0; addEventListener("keydown", (e) => { if (e.repeat) window.tvRepeats++; }, true);');
    await webkit.keyActions([down, up, down, up]);
    await actionsAre(2);
    const twice = await webkit.consoleText();
    // Held through X, whose auto-repeat WebKit passes on as KeyboardEvent.repeat:
    // let go after two repeats, then waited for until its release is printed.
    const RELEASE = 'Fl\u00e8che haut rel\u00e2ch\u00e9e\n';
    const released = twice.split(RELEASE).length - 1;
    await webkit.xkey('keydown', 'Up');
    try {
      await webkit.waitFor('two repeats of the held Up', 'return window.tvRepeats >= 2');
    } finally {
      await webkit.xkey('keyup', 'Up');
    }
    await webkit.waitFor('the held Up let go', 'const text = document.getElementById("console").textContent; ' +
      'return text.endsWith(arguments[0]) && text.split(arguments[0]).length - 1 >= arguments[1]', RELEASE, released + 3);
    assert.deepEqual(await slider(), [3, 3]);
    const { events, error } = code.decode(await webkit.run('return location.hash'));
    assert.equal(error, undefined);
    const ups = events.filter((e) => e[1] === 101 && (e[0] === 'S' || e[0] === 'U'));
    assert.match(ups.map((e) => e[0] + (e[5] === code.REPEAT ? '+' : '')).join(' '), /^S U S U S U( S\+ U){2,}$/);
    // Undo takes the held Up back whole.
    await webkit.click('#history-undo');
    await webkit.waitFor('the page rebuilt at 2 actions', 'return document.documentElement.dataset.ready === "1" && ' +
      'document.getElementById("history-slider").value === "2"');
    assert.equal(await webkit.consoleText(), twice);
  });

  test('webkit: a link of format 1 rebuilds its state with the actions it had', { timeout: 300000 }, async () => {
    // Up, Up with nothing between, then Left: an Up held and a Left, for the page that made it.
    await webkit.open(site.url);
    await webkit.ready();
    await webkit.run('document.getElementById("canvas").focus()');
    await webkit.keys([UP, UP, '\uE012']);
    await actionsAre(3);
    const want = { console: await webkit.consoleText(), panel: await webkit.panel() };
    await webkit.open(`${site.url}#v1.BiBlFCgAMGUAACBlAAAAMGUAACBkAAAwZAAA`);
    await webkit.ready();
    assert.equal(await webkit.consoleText(), want.console);
    assert.deepEqual(await webkit.panel(), want.panel);
    assert.deepEqual(await slider(), [2, 2]);
  });

  test('webkit: first frame, start-up dump, a key, a drag, a button, the panel, the worker', { timeout: 300000 }, async () => {
    await webkit.open(site.url);
    await webkit.ready();
    const startup = await webkit.consoleText();
    assert.match(startup, STARTUP_DUMP);

    // A key: m prints the dump again, and the panel's cells are its numbers.
    await webkit.run('document.getElementById("canvas").focus()');
    await webkit.keys(['m']);
    await webkit.waitFor('the dump of m', 'return document.getElementById("console").textContent.length > arguments[0]',
      startup.length);
    assert.equal(await webkit.consoleText(), startup + startup);
    const cells = await webkit.run('return [...document.querySelectorAll("#modelview td[data-element]")]' +
      '.map((cell) => [Number(cell.dataset.element), cell.textContent])');
    const dumped = [...startup.matchAll(/(-?[\d.e+-]+)\((\d+)\)/g)].map(([, value, k]) => [Number(k), value]);
    assert.deepEqual(cells.sort((a, b) => a[0] - b[0]), dumped);

    // A drag across the view: the release message, and a turned modelview.
    const box = await webkit.run('const r = document.getElementById("canvas").getBoundingClientRect(); return [r.left, r.top, r.width];');
    const scale = box[2] / 640;
    const at = (x, y) => [box[0] + x * scale, box[1] + y * scale];
    const frames = await webkit.frames();
    await webkit.drag([at(260, 180), at(290, 210), at(320, 240), at(350, 270), at(380, 300)]);
    await webkit.waitFor('the release of the drag', 'return document.getElementById("console").textContent.endsWith("Bouton gauche rel\\u00e2ch\\u00e9\\n")');
    assert.ok(await webkit.frames() > frames, 'the drag drew frames');
    await webkit.waitFor('the turn in the panel', 'return document.querySelector(\'#modelview td[data-element="0"]\').textContent !== "1"');

    // An on-screen button: Up, as the key prints it.
    const before = await webkit.consoleText();
    await webkit.click('#buttons button', 'Up');
    await webkit.waitFor('the Up button\'s release', 'return document.getElementById("console").textContent.endsWith("Fl\\u00e8che haut rel\\u00e2ch\\u00e9e\\n")');
    assert.match((await webkit.consoleText()).slice(before.length),
      /^Fl\u00e8che haut enfonc\u00e9e\nx = -?[\d.e+-]+, y = -?[\d.e+-]+, z = -?[\d.e+-]+\nFl\u00e8che haut rel\u00e2ch\u00e9e\n$/);
    assert.match(await webkit.run('return document.getElementById("operation").textContent'), /^Up: /);

    // The worker: it takes the page over, and a reload comes from it.
    await webkit.waitFor('the service worker to be active',
      'return navigator.serviceWorker.getRegistration().then((r) => Boolean(r && r.active))');
    await webkit.open(site.url);
    await webkit.ready();
    assert.equal(await webkit.run('return navigator.serviceWorker.controller !== null'), true);
    assert.match(await webkit.consoleText(), STARTUP_DUMP);
  });
});
