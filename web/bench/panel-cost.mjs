// What the state panel costs the page during a drag: the main thread's time
// per drag frame on the viewer's page against the same page with the panel
// taken out (its <section id="state">, panel.css and panel.js removed from a
// copy of the site), in headless Chromium with real DevTools input. It
// measures and prints figures; it passes or fails nothing.
//
//   node web/bench/panel-cost.mjs [--site DIR] [--runs N] [--moves N] [--chromium PATH]
//
// Each run opens its page in a fresh browser context, presses the left
// button in the canvas and sends `moves` motions round a circle, one every
// 20 ms without waiting for frames (so the driver adds as little of its own
// work to the page as it can), then reads Chromium's main-thread counters
// (Performance.getMetrics) and divides by the frames drawn. On the page with
// the panel it also times the panel's own frame handler: a 'viewerframe'
// listener added before the page's scripts and one added after them bracket
// it.
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { CHROMIUM, launchBrowser } from '../tests/support/browser.mjs';
import { serveSite } from '../tests/support/server.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = { site: join(repo, 'build-web/site'), runs: 7, moves: 200, chromium: CHROMIUM };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = { '--site': 'site', '--runs': 'runs', '--moves': 'moves', '--chromium': 'chromium' }[argv[i]];
  if (!key || i + 1 >= argv.length) {
    console.error('usage: panel-cost.mjs [--site DIR] [--runs N] [--moves N] [--chromium PATH]');
    process.exit(2);
  }
  options[key] = typeof options[key] === 'number' ? Number(argv[i + 1]) : resolve(argv[i + 1]);
}

const say = (text) => process.stdout.write(`${text}\n`);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// A copy of the site without the panel.
async function siteWithoutPanel(site) {
  const dir = await mkdtemp(join(tmpdir(), 'tv-no-panel-'));
  await cp(site, dir, { recursive: true });
  const html = await readFile(join(dir, 'index.html'), 'utf8');
  const stripped = html
    .replace(/<section id="state"[\s\S]*?\n<\/section>\n/, '')
    .replace('<link rel="stylesheet" href="panel.css">\n', '')
    .replace('<script src="panel.js" defer></script>\n', '');
  if (stripped.includes('panel') || stripped === html) throw new Error('the panel could not be taken out of index.html');
  await writeFile(join(dir, 'index.html'), stripped);
  await rm(join(dir, 'panel.js'));
  await rm(join(dir, 'panel.css'));
  return dir;
}

// CPU time (microseconds) of the renderer's main thread in the trace: its
// top-level tasks, and within them style and layout, and paint. CPU time,
// not wall time, so that other work on the machine counts for less. The
// page's renderer is the main thread with the most task time.
function mainThreadCpu(events) {
  const mains = new Set(events
    .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const totals = new Map();
  for (const e of events) {
    const thread = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || !mains.has(thread) || typeof e.tdur !== 'number') continue;
    const t = totals.get(thread) ?? { tasks: 0, layout: 0, paint: 0 };
    if (e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask') t.tasks += e.tdur;
    else if (e.name === 'Layout' || e.name === 'UpdateLayoutTree') t.layout += e.tdur;
    else if (e.name === 'Paint' || e.name === 'PrePaint') t.paint += e.tdur;
    totals.set(thread, t);
  }
  return [...totals.values()].sort((a, b) => b.tasks - a.tasks)[0] ?? { tasks: NaN, layout: NaN, paint: NaN };
}

// Runs before the page's scripts: its frame listener comes before the
// panel's. The page adds the second bracket after load.
function probe() {
  window.__cost = { start: 0, panel: [] };
  window.addEventListener('viewerframe', () => {
    window.__cost.start = performance.now();
  });
}

async function measureRun(browser, url, moves) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(probe);
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 30000 });
    await page.evaluate(() => {
      window.addEventListener('viewerframe', () => {
        window.__cost.panel.push(performance.now() - window.__cost.start);
      });
    });
    const box = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, radius: Math.min(r.width, r.height) / 4 };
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
    const before = await page.metrics();
    const framesBefore = await frames();
    await page.evaluate(() => {
      window.__cost.panel = [];
    });
    await page.tracing.start({ categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    for (let i = 1; i <= moves; i++) {
      await mouse('mouseMoved', at(i));
      await sleep(20);
    }
    await sleep(100);
    const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString("utf8"));
    const after = await page.metrics();
    const drawn = (await frames()) - framesBefore;
    const panel = await page.evaluate(() => window.__cost.panel);
    await mouse('mouseReleased', at(moves));
    await session.detach();
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    const per = (name) => ((after[name] - before[name]) * 1000) / drawn;
    const cpu = mainThreadCpu(trace.traceEvents ?? trace);
    return {
      drawn,
      cpu: cpu.tasks / 1000 / drawn,
      cpuLayout: cpu.layout / 1000 / drawn,
      cpuPaint: cpu.paint / 1000 / drawn,
      task: per('TaskDuration'),
      script: per('ScriptDuration'),
      layout: per('LayoutDuration') + per('RecalcStyleDuration'),
      panel: panel.length ? median(panel) : null,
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
  viewport: { width: 1400, height: 1000, deviceScaleFactor: 1 },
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
        + (result.panel === null ? '' : `, panel handler ${(result.panel * 1000).toFixed(0)} us`));
    }
  }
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
row('the panel\'s frame handler (us)', (r) => (r.panel ?? 0) * 1000, 0);
