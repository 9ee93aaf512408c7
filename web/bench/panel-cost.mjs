// What the state panel costs the page during a drag, now that it is on the
// first screen beside the view: input to frame and the main thread's time
// per drag frame on the viewer's page against the same page with the panel
// taken out (its <section id="state"> and panel.css removed from a copy of
// the site, so that panel.js finds nothing to fill; the view keeps its size,
// which the script checks), in headless Chromium with real DevTools input at
// a laptop's 1280 x 720, where the panel shows in full beside the view. It
// measures and prints figures; it passes or fails nothing.
//
//   node web/bench/panel-cost.mjs [--site DIR] [--runs N] [--moves N] [--chromium PATH]
//
// Each run opens its page in a fresh browser context and presses the left
// button in the canvas. Then, for input to frame, `moves` motions round a
// circle, each waited for until its frame: from the motion's event to the
// frame (its swap and its handlers: a MutationObserver on <html
// data-frames> runs after both), and to the end of that frame's work on the
// main thread (a task the observer posts runs once the browser has laid out
// and painted the frame, the panel's new numbers with it). Then, for the
// main thread's time, `moves` motions one every 20 ms without waiting for
// frames (so the driver adds as little of its own work to the page as it
// can), after which it reads Chromium's main-thread counters
// (Performance.getMetrics) and divides by the frames drawn. On each page it
// also times the frame's handlers: the dispatch of the session's 'frame'
// event, bracketed by a wrapper of dispatchEvent put in place before the
// page's scripts run (on the page with the panel, the panel's handler is
// nearly all of it).
//
// (`--runs 1 --moves 10`: the short form CI runs, `make bench-smoke`.)
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { CHROMIUM, launchBrowser } from '../tests/support/browser.mjs';
import { serveSite } from '../tests/support/server.mjs';

import { mainThreadCpu } from './main-thread.mjs';
import { benchOptions } from './options.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = benchOptions('panel-cost.mjs', { site: join(repo, 'build-web/site'), runs: 7, moves: 200, chromium: CHROMIUM });

const say = (text) => process.stdout.write(`${text}\n`);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// A copy of the site without the panel: its section and its style sheet
// taken out; its script stays, and with no section to fill does nothing.
async function siteWithoutPanel(site) {
  const dir = await mkdtemp(join(tmpdir(), 'tv-no-panel-'));
  await cp(site, dir, { recursive: true });
  const html = await readFile(join(dir, 'index.html'), 'utf8');
  const stripped = html
    .replace(/<section id="state"[\s\S]*?\n<\/section>\n/, '')
    .replace('<link rel="stylesheet" href="panel.css">\n', '');
  if (stripped.includes('id="state"') || stripped.includes('panel.css')) {
    throw new Error('the panel could not be taken out of index.html');
  }
  await writeFile(join(dir, 'index.html'), stripped);
  await rm(join(dir, 'panel.css'), { force: true }); // none where the styles are bundled into one sheet
  return dir;
}

// Runs before the page's scripts: times each frame event's dispatch (the
// session's 'frame'; 'viewerframe' on the window in a page from before the
// session), the outermost one where one dispatches another.
function probe() {
  window.__cost = { handlers: [], lastMove: null, waiter: null };
  const dispatch = EventTarget.prototype.dispatchEvent;
  let depth = 0;
  EventTarget.prototype.dispatchEvent = function (event) {
    if (event.type !== 'frame' && event.type !== 'viewerframe') return dispatch.call(this, event);
    const start = performance.now();
    depth++;
    try {
      return dispatch.call(this, event);
    } finally {
      if (--depth === 0) window.__cost.handlers.push(performance.now() - start);
    }
  };
  // event.timeStamp of an input event is when the browser made the event.
  window.addEventListener('pointermove', (event) => {
    window.__cost.lastMove = event.timeStamp;
  }, true);
}

// Added after the page's scripts: a MutationObserver on <html data-frames>,
// which runs after each frame's handlers. For a run waiting on a motion, the
// first frame after it posts a task, which runs once the frame's rendering
// work on the main thread is over.
function lastListener() {
  const cost = window.__cost;
  new MutationObserver(() => {
    if (document.documentElement.dataset.frames === undefined) return;
    const frame = performance.now();
    const waiter = cost.waiter;
    const move = cost.lastMove;
    // A frame for a motion before the one waited for does not count.
    if (!waiter || move === null || move < waiter.since || frame < move) return;
    cost.waiter = null;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => waiter.done({ move, frame, rendered: performance.now() });
    channel.port2.postMessage(null);
  }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-frames'] });
  // Waits for the next motion's frame: cost.pending resolves with its times,
  // or null after `timeout` ms.
  cost.arm = (timeout) => {
    cost.pending = new Promise((done) => {
      const waiter = { since: performance.now(), done };
      cost.waiter = waiter;
      setTimeout(() => {
        if (cost.waiter === waiter) {
          cost.waiter = null;
          done(null);
        }
      }, timeout);
    });
  };
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

async function measureRun(browser, url, moves) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(probe);
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 30000 });
    await page.evaluate(lastListener);
    const box = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, radius: Math.min(r.width, r.height) / 4,
        size: `${r.width}x${r.height}` };
    });
    const session = await page.createCDPSession();
    const at = (i) => [
      Math.round(box.x + box.radius * Math.cos((i * 2 * Math.PI) / 90)),
      Math.round(box.y + box.radius * Math.sin((i * 2 * Math.PI) / 90)),
    ];
    const mouse = (type, [x, y]) => session.send('Input.dispatchMouseEvent', {
      type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1,
    });
    await mouse('mousePressed', at(0));
    await sleep(200);
    const frames = () => page.evaluate(() => Number(document.documentElement.dataset.frames));

    // Input to frame: each motion waited for until its frame, then a random
    // 0-20 ms, so that the motions fall at every phase of the frame clock.
    const toFrame = [];
    const toRendered = [];
    let missed = 0;
    for (let i = 1; i <= moves; i++) {
      await page.evaluate(() => window.__cost.arm(1000));
      await mouse('mouseMoved', at(i));
      const times = await page.evaluate(() => window.__cost.pending);
      if (times === null || times.move === null) {
        missed++;
      } else {
        toFrame.push(times.frame - times.move);
        toRendered.push(times.rendered - times.move);
      }
      await sleep(Math.random() * 20);
    }
    const turned = moves; // the motions so far, where the second part goes on from
    const before = await page.metrics();
    const framesBefore = await frames();
    await page.evaluate(() => {
      window.__cost.handlers = [];
    });
    await page.tracing.start({ categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    for (let i = 1; i <= moves; i++) {
      await mouse('mouseMoved', at(turned + i));
      await sleep(20);
    }
    await sleep(100);
    const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString("utf8"));
    const after = await page.metrics();
    const drawn = (await frames()) - framesBefore;
    const handlers = await page.evaluate(() => window.__cost.handlers);
    await mouse('mouseReleased', at(turned + moves));
    await session.detach();
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    const per = (name) => ((after[name] - before[name]) * 1000) / drawn;
    const cpu = mainThreadCpu(trace.traceEvents ?? trace);
    return {
      size: box.size,
      toFrame,
      toRendered,
      missed,
      drawn,
      cpu: cpu.tasks / 1000 / drawn,
      cpuLayout: cpu.layout / 1000 / drawn,
      cpuPaint: cpu.paint / 1000 / drawn,
      task: per('TaskDuration'),
      script: per('ScriptDuration'),
      layout: per('LayoutDuration') + per('RecalcStyleDuration'),
      handlers: handlers.length ? median(handlers) : null,
    };
  } finally {
    await context.close();
  }
}

const plain = await siteWithoutPanel(options.site);
// Cross-origin isolated, so that performance.now() counts in 5 us steps.
const ISOLATION = { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" };
const servers = { panel: await serveSite(options.site, ISOLATION), plain: await serveSite(plain, ISOLATION) };
// Chromium alone: the figures come from its DevTools tracing.
const browser = await launchBrowser('chromium', {
  args: ['--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  viewport: { width: 1280, height: 720, deviceScaleFactor: 1 },
  executablePath: options.chromium,
});
const results = { panel: [], plain: [] };
try {
  say(`panel-cost: ${await browser.version()}, ${options.runs} runs of each page, ${options.moves} moves a run`);
  await measureRun(browser, servers.panel.url, 20); // warm-up: starts the GPU process
  for (let run = 0; run < options.runs; run++) {
    for (const name of run % 2 ? ['plain', 'panel'] : ['panel', 'plain']) {
      const result = await measureRun(browser, servers[name].url, options.moves);
      results[name].push(result);
      say(`  run ${run + 1} ${name}: ${result.drawn} frames, main thread CPU ${result.cpu.toFixed(3)} ms a frame `
        + `(style and layout ${result.cpuLayout.toFixed(3)}, paint ${result.cpuPaint.toFixed(3)}); busy ${result.task.toFixed(3)} ms `
        + `(script ${result.script.toFixed(3)}, style and layout ${result.layout.toFixed(3)})`
        + (result.handlers === null ? '' : `, frame handlers ${(result.handlers * 1000).toFixed(0)} us`)
        + `; input to frame median ${median(result.toFrame).toFixed(2)} ms, to its rendering ${median(result.toRendered).toFixed(2)} ms`
        + `, missed ${result.missed}; view ${result.size}`);
    }
  }
  // Alike but for the panel: the same view on both pages.
  const sizes = new Set([...results.panel, ...results.plain].map((r) => r.size));
  if (sizes.size !== 1) throw new Error(`the view's size differs between the pages: ${[...sizes].join(', ')}`);
} finally {
  await browser.close();
  for (const server of Object.values(servers)) await server.close();
  await rm(plain, { recursive: true, force: true });
}

const row = (label, pick, digits = 3) => {
  const cells = ['panel', 'plain'].map((name) => {
    const values = results[name].map(pick);
    return { median: median(values), text: `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)} - ${Math.max(...values).toFixed(digits)})` };
  });
  const ratio = cells[1].median > 0 ? (cells[0].median / cells[1].median).toFixed(2) : '-';
  say(`| ${label} | ${cells[0].text} | ${cells[1].text} | ${ratio} |`);
};
say('');
say('| per drag frame: median of runs (min - max) | with the panel | without | ratio |');
say('|---|---:|---:|---:|');
row('main thread CPU time (ms)', (r) => r.cpu);
row('  of which style and layout (ms)', (r) => r.cpuLayout);
row('  of which paint (ms)', (r) => r.cpuPaint);
row('main thread busy, wall time (ms)', (r) => r.task);
row('  of which JavaScript, wasm included (ms)', (r) => r.script);
row('  of which style and layout (ms)', (r) => r.layout);
row('frames drawn', (r) => r.drawn, 0);
row('the frame\'s handlers, the panel\'s among them (us)', (r) => (r.handlers ?? 0) * 1000, 0);

// Input to frame over every motion of every run, each page's pooled.
const pooled = (name, pick) => results[name].flatMap(pick);
const latency = (label, pick, q) => {
  const [withPanel, without] = ['panel', 'plain'].map((name) => (q === 0.5 ? median : (v) => quantile(v, q))(pooled(name, pick)));
  say(`| ${label} | ${withPanel.toFixed(2)} | ${without.toFixed(2)} | ${(withPanel / without).toFixed(2)} |`);
};
say('');
say(`| input to frame, ${options.moves} motions a run, all runs pooled (ms) | with the panel | without | ratio (goal <= 1.1) |`);
say('|---|---:|---:|---:|');
latency('to the frame and its handlers, median', (r) => r.toFrame, 0.5);
latency('to the frame and its handlers, 95th percentile', (r) => r.toFrame, 0.95);
latency('to the end of its rendering, median', (r) => r.toRendered, 0.5);
latency('to the end of its rendering, 95th percentile', (r) => r.toRendered, 0.95);
say(`| motions with no frame within 1 s | ${pooled('panel', (r) => [r.missed]).reduce((a, b) => a + b, 0)} | `
  + `${pooled('plain', (r) => [r.missed]).reduce((a, b) => a + b, 0)} | - |`);
// Whether the machine was quiet enough for the figures to mean much.
say('');
say(`load average at the end of the run: ${loadavg().map((v) => v.toFixed(2)).join(', ')} (1, 5, 15 min; ${cpus().length} CPUs)`);
