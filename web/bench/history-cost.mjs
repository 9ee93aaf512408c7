// What the page's history costs and how long its links are, in headless
// Chromium on the browser tests' screen (VIEWPORT of
// web/tests/support/browser.mjs, where the page shows the window at its own
// size, as playing a script needs), with real DevTools input. It measures
// and prints figures; it passes or fails nothing, but stops with an error
// when the page does not do what it measures.
//
//   node web/bench/history-cost.mjs [--site DIR] [--runs N] [--seeds N] [--chromium PATH]
//
// (`--runs 1 --seeds 1`: the short form CI runs, `make bench-smoke`.)
//
// - the link's length for a typical session (3 trackball drags of 60
//   motions, 20 key presses, a Shift-drag zoom), played live, and for the
//   random scripts of the browser tests (web/tests/support/random.mjs,
//   seeds 1..N of 40 steps);
// - the time to rebuild a 10,000-input history: Redo after Undo on a page
//   opened from its link, from the click to the frame;
// - a step of the History slider on a 1,000-input history: from the
//   ArrowLeft keydown on the slider to the frame it brings;
// - the first frame of a page opened from a 10,000-input link against a
//   plain load (navigation start to the first frame), each in a fresh
//   incognito context.
// The long histories are the typical session's drags and keys repeated.
// A frame's time is taken when <html data-frames> is set (a
// MutationObserver's callback, once the page's own work on the frame, the
// console and the panel among it, is done).
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import * as code from '../page/history-code.js';
import { CHROMIUM, VIEWPORT, ViewerPage, launchBrowser } from '../tests/support/browser.mjs';
import { randomScript } from '../tests/support/random.mjs';
import { dragLines, line } from '../tests/support/script.mjs';
import { serveSite } from '../tests/support/server.mjs';

import { benchOptions } from './options.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = benchOptions('history-cost.mjs', { site: join(repo, 'build-web/site'), runs: 7, seeds: 20, chromium: CHROMIUM });

const say = (text) => process.stdout.write(`${text}\n`);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// In the page: calls `onFrame(time)` at each frame the page reports (its
// <html data-frames> set; a restart removes it) until it returns true.
const FRAMES = `window.tvFrames = (onFrame) => {
  const observer = new MutationObserver(() => {
    if (document.documentElement.dataset.frames !== undefined && onFrame(performance.now())) observer.disconnect();
  });
  observer.observe(document, { subtree: true, attributes: true, attributeFilter: ['data-frames'] });
};`;

// The typical session: three drags of 60 motions (arcs of some 300 px), 20
// key presses (arrows, object keys, m), a zoom of 30 motions.
function typicalSession() {
  const lines = [];
  const drags = [[[200, 150], [460, 330]], [[480, 120], [220, 380]], [[150, 300], [500, 200]]];
  const keys = ['Up', 'Up', 'Left', 'g', 'g', 't', 'm', 'Right', 'j', 'k', 'i', 'm', 'Down', 'f', 'v', ',', 'W', 'S',
    'Up', 'm'];
  drags.forEach(([from, to], i) => {
    lines.push(...dragLines(line(from, to, 60)));
    lines.push(...keys.slice(i * 6, i * 6 + 6).map((k) => `key ${k}`));
  });
  lines.push(...keys.slice(18).map((k) => `key ${k}`));
  lines.push('keydown Shift', ...dragLines(line([320, 400], [320, 250], 30)), 'keyup Shift', 'frame');
  return lines;
}

// The typical session's events, repeated to `inputs` inputs, closed so
// that no button is held.
function longHistory(events, inputs) {
  const out = [];
  let count = 0;
  const starts = code.actionStarts(events);
  for (;;) {
    for (let a = 0; a < starts.length; a++) {
      const action = events.slice(starts[a], a + 1 < starts.length ? starts[a + 1] : events.length);
      const n = action.filter((e) => e[0] !== 'D').length;
      if (count + n > inputs) return out;
      out.push(...action);
      count += n;
    }
  }
}

const browser = await launchBrowser('chromium', { executablePath: options.chromium, viewport: VIEWPORT });
const site = await serveSite(options.site);

async function fresh(url) {
  const incognito = await browser.createBrowserContext();
  const newPage = async () => {
    const page = await incognito.newPage();
    await page.evaluateOnNewDocument(FRAMES);
    return page;
  };
  const viewer = await ViewerPage.open({ newPage, browserName: 'chromium', watchPids: browser.watchPids }, url, VIEWPORT);
  const close = viewer.close.bind(viewer);
  viewer.close = async () => {
    await close();
    await incognito.close();
  };
  return viewer;
}

const linkOf = (viewer) => viewer.page.evaluate(() => location.hash.slice(1));

try {
  say(`history-cost: Chromium ${await browser.version()}, ${VIEWPORT.width} x ${VIEWPORT.height} at ratio 1`);

  // ---- link lengths ----
  const typical = await fresh(site.url);
  await typical.play(typicalSession().join('\n'));
  const typicalLink = await linkOf(typical);
  const typicalEvents = code.decode(typicalLink).events;
  const inputs = (events) => events.filter((e) => e[0] !== 'D').length;
  say(`typical session: ${inputs(typicalEvents)} inputs, ${code.actionStarts(typicalEvents).length} actions; ` +
    `link ${typicalLink.length} characters after '#' (goal: at most 1,000)`);
  say(`  #${typicalLink}`);
  await typical.close();

  const lengths = [];
  for (let seed = 1; seed <= options.seeds; seed++) {
    const viewer = await fresh(site.url);
    await viewer.play([...randomScript(seed, 40).flat(), 'frame'].join('\n'));
    lengths.push((await linkOf(viewer)).length);
    await viewer.close();
  }
  const sorted = [...lengths].sort((a, b) => a - b);
  say(`random scripts (seeds 1..${options.seeds}, 40 steps): link ${sorted[0]} to ${sorted[sorted.length - 1]} ` +
    `characters, median ${median(lengths)}`);

  const long = longHistory(typicalEvents, 10000);
  const thousand = longHistory(typicalEvents, 1000);
  const longLink = code.encode(long);
  say(`10,000-input history: ${inputs(long)} inputs, link ${longLink.length} characters; ` +
    `1,000-input history: link ${code.encode(thousand).length}`);

  // ---- rebuild ----
  const rebuilds = [];
  const startup = [];
  for (let run = 0; run < options.runs; run++) {
    const viewer = await fresh(`${site.url}#${longLink}`);
    const times = await viewer.page.evaluate(async () => {
      const timeStep = (button) => new Promise((done) => {
        const started = performance.now();
        window.tvFrames((time) => {
          done(time - started);
          return true;
        });
        document.getElementById(button).click();
      });
      const undo = await timeStep('history-undo');
      const redo = await timeStep('history-redo');
      return { undo, redo };
    });
    rebuilds.push(times.redo);
    startup.push(times.undo);
    await viewer.close();
  }
  say(`rebuild of the 10,000-input history (Redo: a fresh program, the history, the frame): median ` +
    `${median(rebuilds).toFixed(1)} ms, ${rebuilds.map((t) => t.toFixed(1)).join(' ')} (goal: at most 100 ms); ` +
    `Undo (the history less its last action): median ${median(startup).toFixed(1)} ms`);

  // ---- a slider step on 1,000 inputs ----
  const steps = [];
  const viewer = await fresh(`${site.url}#${code.encode(thousand)}`);
  await viewer.page.focus('#history-slider');
  for (let run = 0; run < options.runs; run++) {
    // The listeners first, then the key: from its keydown to the frame.
    await viewer.page.evaluate(() => {
      window.tvStep = new Promise((done) => {
        let pressed = 0;
        document.getElementById('history-slider').addEventListener('keydown', () => {
          pressed = performance.now();
        }, { capture: true, once: true });
        window.tvFrames((time) => {
          done(time - pressed);
          return true;
        });
      });
    });
    await viewer.page.keyboard.press(run % 2 ? 'ArrowRight' : 'ArrowLeft');
    steps.push(await viewer.page.evaluate(() => window.tvStep));
  }
  await viewer.close();
  say(`slider step on the 1,000-input history (keydown to its frame): median ${median(steps).toFixed(1)} ms, ` +
    `${steps.map((t) => t.toFixed(1)).join(' ')} (goal: at most 50 ms)`);

  // ---- first frame from a long link against a plain load ----
  // The first frame's time from navigation start, for every page opened.
  const plain = [];
  const linked = [];
  for (let run = 0; run < options.runs; run++) {
    for (const [list, url] of [[plain, site.url], [linked, `${site.url}#${longLink}`]]) {
      const incognito = await browser.createBrowserContext();
      const page = await incognito.newPage();
      await page.setViewport(VIEWPORT);
      await page.evaluateOnNewDocument(FRAMES);
      await page.evaluateOnNewDocument(() => {
        window.tvFrames((time) => {
          window.tvFirstFrame = time;
          return true;
        });
      });
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(() => window.tvFirstFrame !== undefined, { timeout: 60000 });
      list.push(await page.evaluate(() => window.tvFirstFrame));
      await incognito.close();
    }
  }
  say(`first frame, navigation start to the frame: plain load median ${median(plain).toFixed(1)} ms; ` +
    `from the 10,000-input link ${median(linked).toFixed(1)} ms: ${(median(linked) / median(plain)).toFixed(2)}x ` +
    `(goal: at most 1.2x)`);
} finally {
  await browser.close();
  await site.close();
}
