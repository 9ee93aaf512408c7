// What the outside view costs the page during a drag: the main thread's
// time per drag frame with the outside view shown against the same page with
// it hidden (its toggle pressed off), in headless Chromium with real
// DevTools input on a 1920 x 1080 desktop, where the outside view shows at
// first beside the program's. It measures and prints figures; it passes or
// fails nothing.
//
//   node web/bench/outside-cost.mjs [--site DIR] [--runs N] [--moves N] [--chromium PATH]
//
// Each run opens the page in a fresh browser context, hides the outside
// view or leaves it, presses the left button in the program's view and
// sends `moves` motions round a circle, one every 20 ms without waiting for
// frames, while Chromium traces. The main thread's CPU time is that of the
// renderer's top-level tasks in the trace (with style and layout, and paint,
// within them), and Performance.getMetrics's TaskDuration, each divided by
// the frames the program drew. The two kinds of run alternate.
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { cpus, loadavg } from 'node:os';

import { CHROMIUM, launchBrowser } from '../tests/support/browser.mjs';
import { serveSite } from '../tests/support/server.mjs';

import { mainThreadCpu } from './main-thread.mjs';
import { benchOptions } from './options.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = benchOptions('outside-cost.mjs', { site: join(repo, 'build-web/site'), runs: 7, moves: 200, chromium: CHROMIUM });
const SCREEN = { width: 1920, height: 1080, deviceScaleFactor: 1 };

const say = (text) => process.stdout.write(`${text}\n`);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function measureRun(browser, url, shown, moves) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(SCREEN);
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 30000 });
    const pressed = await page.$eval('#outside-toggle', (b) => b.getAttribute('aria-pressed') === 'true');
    if (pressed !== shown) await page.click('#outside-toggle');
    const state = await page.evaluate(() => ({
      shown: document.getElementById('outside-toggle').getAttribute('aria-pressed') === 'true',
      canvas: document.getElementById('canvas').getBoundingClientRect().toJSON(),
    }));
    if (state.shown !== shown) throw new Error(`the outside view is not ${shown ? 'shown' : 'hidden'}`);
    const box = { x: state.canvas.x + state.canvas.width / 2, y: state.canvas.y + state.canvas.height / 2,
      radius: Math.min(state.canvas.width, state.canvas.height) / 4 };
    const session = await page.createCDPSession();
    const at = (i) => [
      Math.round(box.x + box.radius * Math.cos((i * 2 * Math.PI) / 90)),
      Math.round(box.y + box.radius * Math.sin((i * 2 * Math.PI) / 90)),
    ];
    const mouse = (type, [x, y]) => session.send('Input.dispatchMouseEvent', {
      type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1,
    });
    const counts = () => page.evaluate(() => [Number(document.documentElement.dataset.frames),
      Number(document.getElementById('outside').dataset.draws ?? 0)]);
    await mouse('mousePressed', at(0));
    // A few motions first, so the drag is under way before the measurement.
    for (let i = 1; i <= 10; i++) {
      await mouse('mouseMoved', at(i));
      await sleep(20);
    }
    const before = await page.metrics();
    const [framesBefore, drawsBefore] = await counts();
    await page.tracing.start({ categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    for (let i = 11; i <= 10 + moves; i++) {
      await mouse('mouseMoved', at(i));
      await sleep(20);
    }
    await sleep(100);
    const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString('utf8'));
    const after = await page.metrics();
    const [framesAfter, drawsAfter] = await counts();
    await mouse('mouseReleased', at(10 + moves));
    await session.detach();
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    const drawn = framesAfter - framesBefore;
    const cpu = mainThreadCpu(trace.traceEvents ?? trace);
    return {
      frames: drawn,
      outsideDraws: drawsAfter - drawsBefore,
      tasks: cpu.tasks / 1000 / drawn, // ms a frame
      layout: cpu.layout / 1000 / drawn,
      paint: cpu.paint / 1000 / drawn,
      taskDuration: ((after.TaskDuration - before.TaskDuration) * 1000) / drawn,
    };
  } finally {
    await context.close();
  }
}

const site = await serveSite(options.site);
const browser = await launchBrowser('chromium', { executablePath: options.chromium, viewport: SCREEN });
try {
  say(`outside-cost: ${options.runs} runs of ${options.moves} motions each way, ${SCREEN.width}x${SCREEN.height}, ` +
    `${cpus().length} cores, load ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  const results = { shown: [], hidden: [] };
  for (let run = 0; run < options.runs; run++) {
    for (const shown of run % 2 ? [false, true] : [true, false]) {
      const r = await measureRun(browser, site.url, shown, options.moves);
      results[shown ? 'shown' : 'hidden'].push(r);
      say(`  run ${run + 1} ${shown ? 'shown ' : 'hidden'}: ${r.frames} frames, ${r.outsideDraws} outside draws, ` +
        `main thread ${r.tasks.toFixed(2)} ms/frame (style+layout ${r.layout.toFixed(3)}, paint ${r.paint.toFixed(3)}), ` +
        `TaskDuration ${r.taskDuration.toFixed(2)} ms/frame`);
    }
  }
  const m = (kind, key) => median(results[kind].map((r) => r[key]));
  for (const [key, name] of [['tasks', 'main-thread CPU'], ['taskDuration', 'TaskDuration'], ['layout', 'style and layout'],
    ['paint', 'paint']]) {
    say(`${name} per drag frame, medians: shown ${m('shown', key).toFixed(3)} ms, hidden ${m('hidden', key).toFixed(3)} ms, ` +
      `${(m('shown', key) / m('hidden', key)).toFixed(2)}x`);
  }
  say(`outside draws per program frame while shown: ${(m('shown', 'outsideDraws') / m('shown', 'frames')).toFixed(2)}`);
} finally {
  await browser.close();
  await site.close();
}
