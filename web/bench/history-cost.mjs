// What the page's history costs and how long its links are, in headless
// Chromium on the tests' screen (web/tests/support/browser.mjs's VIEWPORT,
// where the view is the window's 640 x 480), with real DevTools input. It
// measures and prints figures; it passes or fails nothing.
//
//   node web/bench/history-cost.mjs [--site DIR] [--runs N] [--seeds N] [--chromium PATH] [--data FILE]
//
// (`--runs 1 --seeds 1`: the short form CI runs, `make bench-smoke`.)
//
// - the link's length for a typical session (3 trackball drags of 60
//   motions, 20 key presses, a Shift-drag zoom), played live, and for the
//   random scripts of the browser tests (web/tests/support/random.mjs,
//   seeds 1..N of 40 steps);
// - on a page opened from a 10,000-input link, each against the same page's
//   plain key press (keydown to its frame): the History slider one action
//   back (ArrowLeft on it), a jump of 5,000 inputs, Undo and Redo, each
//   from the input event to the frame it brings, with the panel and the
//   console written (the page's handler through: a MutationObserver on
//   <html data-frames> runs right after it), median and p95 of N runs;
// - the first frame of a page opened from a 10,000-input link against a
//   plain load (navigation start to the first frame), each in a fresh
//   incognito context;
// - a slider step's cost on histories of 1,000, 5,000, 10,000 and 20,000
//   inputs, the checkpoints' bytes and the page's JavaScript heap after
//   each (--data FILE writes them as columns for docs/history-cost.gp,
//   which gnuplot turns into docs/history-cost.png).
// The long histories are the typical session's drags and keys repeated.
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import * as code from '../page/history-code.js';
import { CHROMIUM, VIEWPORT, ViewerPage, launchBrowser } from '../tests/support/browser.mjs';
import { randomScript } from '../tests/support/random.mjs';
import { dragLines, line } from '../tests/support/script.mjs';
import { serveSite } from '../tests/support/server.mjs';

import { benchOptions } from './options.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = benchOptions('history-cost.mjs', { site: join(repo, 'build-web/site'), runs: 9, seeds: 20, chromium: CHROMIUM,
  data: '' });

const say = (text) => process.stdout.write(`${text}\n`);
const sortedOf = (values) => [...values].sort((a, b) => a - b);
const median = (values) => {
  const sorted = sortedOf(values);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
// The nearest-rank 95th percentile.
const p95 = (values) => sortedOf(values)[Math.min(values.length - 1, Math.ceil(0.95 * values.length) - 1)];
const figure = (values) => `median ${median(values).toFixed(1)} ms, p95 ${p95(values).toFixed(1)} ms`;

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
  const viewer = await ViewerPage.open(
    { newPage: () => incognito.newPage(), browserName: 'chromium', watchPids: browser.watchPids }, url, VIEWPORT);
  const close = viewer.close.bind(viewer);
  viewer.close = async () => {
    await close();
    await incognito.close();
  };
  return viewer;
}

// Times `runs` inputs on the page: act(i) sends the i-th (from node, as
// real input, or in the page); the time runs from the input event's
// timeStamp (its `type`, on `selector`) to the frame it brings.
async function timeInputs(viewer, { selector, type }, runs, act) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    await viewer.page.evaluate((selector, type) => {
      window.tvTimed = new Promise((done) => {
        let at = 0;
        document.querySelector(selector).addEventListener(type, (e) => {
          at = e.timeStamp;
        }, { capture: true, once: true });
        const html = document.documentElement;
        const observer = new MutationObserver(() => {
          if (!at || html.dataset.frames === undefined) return;
          observer.disconnect();
          done(performance.now() - at);
        });
        observer.observe(html, { attributes: true, attributeFilter: ['data-frames'] });
      });
    }, selector, type);
    await act(i);
    times.push(await viewer.page.evaluate(() => window.tvTimed));
  }
  return times;
}

// The slider moved to `value` as a drag of its thumb would: an input event.
const sliderTo = (viewer, value) => viewer.page.$eval('#history-slider', (slider, v) => {
  slider.value = String(v);
  slider.dispatchEvent(new Event('input', { bubbles: true }));
}, value);

// The checkpoints' bytes once every one is told against the base, and the
// page's JavaScript heap after a garbage collection.
async function memoryOf(viewer) {
  await viewer.page.waitForFunction(() => document.documentElement.dataset.checkpointBytes !== undefined);
  const client = await viewer.page.createCDPSession();
  await client.send('HeapProfiler.collectGarbage');
  const { usedSize } = await client.send('Runtime.getHeapUsage');
  await client.detach();
  const checkpoints = Number(await viewer.page.evaluate(() => document.documentElement.dataset.checkpointBytes));
  return { checkpoints, heap: usedSize };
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

  // ---- steps on the 10,000-input history, against a plain key press ----
  const viewer = await fresh(`${site.url}#${longLink}`);
  await viewer.page.focus('#canvas');
  const keys = await timeInputs(viewer, { selector: '#canvas', type: 'keydown' }, options.runs,
    (i) => viewer.page.keyboard.press(i % 2 ? 'S' : 'W'));
  say(`plain key press (W, S on the view, keydown to its frame at the next animation frame): ${figure(keys)}`);
  await viewer.page.focus('#history-slider');
  const back = await timeInputs(viewer, { selector: '#history-slider', type: 'keydown' }, options.runs,
    (i) => viewer.page.keyboard.press(i % 2 ? 'ArrowRight' : 'ArrowLeft'));
  say(`History slider one action back or forth (ArrowLeft, ArrowRight): ${figure(back)} (goal: median <= 16 ms, ` +
    `p95 <= 33 ms); ${(median(back) / median(keys)).toFixed(2)}x the key press`);
  // Actions 5,000 inputs apart: the slider between them.
  const starts = code.actionStarts(long);
  const inputsBefore = (action) => inputs(long.slice(0, starts[action] ?? long.length));
  const { max } = await viewer.page.$eval('#history-slider', (s) => ({ max: Number(s.max) }));
  let far = max;
  while (far > 0 && inputsBefore(max) - inputsBefore(far) < 5000) far--;
  const jumps = await timeInputs(viewer, { selector: '#history-slider', type: 'input' }, options.runs,
    (i) => sliderTo(viewer, i % 2 ? max : far));
  say(`History slider, a jump of ${inputsBefore(max) - inputsBefore(far)} inputs (actions ${far} and ${max}): ` +
    `${figure(jumps)} (goal: median <= 16 ms, p95 <= 33 ms)`);
  const undoRedo = await timeInputs(viewer, { selector: '#history', type: 'click' }, options.runs * 2,
    (i) => viewer.page.click(i % 2 ? '#history-redo' : '#history-undo'));
  const undo = undoRedo.filter((_, i) => i % 2 === 0);
  const redo = undoRedo.filter((_, i) => i % 2 === 1);
  say(`Undo: ${figure(undo)}; Redo: ${figure(redo)} (goal: median <= 16 ms, p95 <= 33 ms)`);
  await viewer.close();

  // ---- first frame from a long link against a plain load ----
  // The first frame's time from navigation start, for every page opened.
  const plain = [];
  const linked = [];
  for (let run = 0; run < options.runs; run++) {
    for (const [list, url] of [[plain, site.url], [linked, `${site.url}#${longLink}`]]) {
      const incognito = await browser.createBrowserContext();
      const page = await incognito.newPage();
      await page.setViewport(VIEWPORT);
      await page.evaluateOnNewDocument(() => {
        new MutationObserver(() => {
          if (window.tvFirstFrame === undefined && document.documentElement?.dataset.frames) {
            window.tvFirstFrame = performance.now();
          }
        }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-frames'] });
      });
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(() => window.tvFirstFrame !== undefined, { timeout: 60000 });
      list.push(await page.evaluate(() => window.tvFirstFrame));
      await incognito.close();
    }
  }
  say(`first frame, navigation start to the frame: plain load ${figure(plain)}; ` +
    `from the 10,000-input link ${figure(linked)}: ${(median(linked) / median(plain)).toFixed(2)}x (goal: at most 1.1x)`);

  // ---- a step's cost and the memory against the history's length ----
  const plainPage = await fresh(site.url);
  const client = await plainPage.page.createCDPSession();
  await client.send('HeapProfiler.collectGarbage');
  const plainHeap = (await client.send('Runtime.getHeapUsage')).usedSize;
  await client.detach();
  await plainPage.close();
  say(`the page's JavaScript heap on a plain load: ${(plainHeap / 1048576).toFixed(2)} MiB`);
  say('| inputs | events | slider step, median | p95 | checkpoints\' bytes | page heap |');
  say('|---|---|---|---|---|---|');
  const rows = [];
  for (const n of [1000, 5000, 10000, 20000]) {
    const events = longHistory(typicalEvents, n);
    const page = await fresh(`${site.url}#${code.encode(events)}`);
    await page.page.focus('#history-slider');
    const steps = await timeInputs(page, { selector: '#history-slider', type: 'keydown' }, options.runs,
      (i) => page.page.keyboard.press(i % 2 ? 'ArrowRight' : 'ArrowLeft'));
    const memory = await memoryOf(page);
    await page.close();
    rows.push({ n, steps: median(steps), p95: p95(steps), ...memory });
    say(`| ${inputs(events)} | ${events.length} | ${median(steps).toFixed(1)} ms | ${p95(steps).toFixed(1)} ms | ` +
      `${(memory.checkpoints / 1048576).toFixed(2)} MiB | ` +
      `${(memory.heap / 1048576).toFixed(2)} MiB |`);
  }
  const spread = Math.max(...rows.map((r) => r.steps)) / Math.min(...rows.map((r) => r.steps));
  say(`a step's cost from 1,000 to 20,000 inputs: within ${spread.toFixed(2)}x (goal: within 1.5x)`);
  if (options.data) {
    const columns = rows.map((r) => [r.n, r.steps.toFixed(2), r.p95.toFixed(2), (r.checkpoints / 1048576).toFixed(3),
      (r.heap / 1048576).toFixed(3)].join('\t'));
    writeFileSync(options.data, `# inputs\tstep median ms\tstep p95 ms\tcheckpoints MiB\theap MiB\n${columns.join('\n')}\n`);
    say(`columns: ${options.data}`);
  }
} finally {
  await browser.close();
  await site.close();
}
