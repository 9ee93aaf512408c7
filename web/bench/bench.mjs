// The web benchmark: the viewer's page against an empty emscripten GLUT page
// that only clears and swaps, in headless Chromium driven over the DevTools
// protocol. It measures and prints figures; it passes or fails nothing.
//
//   node web/bench/bench.mjs [--viewer DIR] [--empty DIR] [--runs N]
//        [--idle-seconds S] [--moves N] [--chromium PATH] [--out DIR]
//        [--profiles desktop,ratio2,phone]
//
// Each profile is a screen the pages run on (PROFILES below): a desktop
// window, the same at devicePixelRatio 2, and a phone on a slow CPU and a
// slow mobile network (DevTools' emulation), where only the load is timed.
//
// Both sites are served from this process on 127.0.0.1, one port each. Every
// run opens its page in a fresh incognito browser context (no HTTP cache, no
// stored state), after one discarded warm-up run of each page that starts
// the browser's GPU process and fills the OS file cache.
//
// Both pages report each frame the same way, by counting it in <html
// data-frames> right after the swap, so one probe, installed before any page
// script runs, times both: a MutationObserver on that attribute, whose
// callback runs once the task that drew the frame is through.
//
// Each run then loads its page a second time in the same context: the
// viewer's page from its service worker's cache (the worker its first load
// registered), the empty page, which has none, from the network again.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';

import { serveSite } from '../tests/support/server.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));

function parseArgs(argv) {
  const options = {
    viewer: join(repo, 'build-web/site'),
    empty: join(repo, 'build-web/bench-empty'),
    runs: 9,
    idleSeconds: 5,
    moves: 200,
    chromium: process.env.CHROMIUM || '/usr/bin/chromium',
    out: join(repo, 'build-web/bench-results'),
    profiles: Object.keys(PROFILES),
  };
  const names = {
    '--viewer': 'viewer', '--empty': 'empty', '--runs': 'runs', '--idle-seconds': 'idleSeconds',
    '--moves': 'moves', '--chromium': 'chromium', '--out': 'out', '--profiles': 'profiles',
  };
  for (let i = 0; i < argv.length; i += 2) {
    const key = names[argv[i]];
    if (!key || i + 1 >= argv.length) {
      console.error(`usage: bench.mjs [${Object.keys(names).map((n) => `${n} VALUE`).join('] [')}]`);
      process.exit(2);
    }
    const value = argv[i + 1];
    if (key === 'profiles') {
      options.profiles = value.split(',');
      const unknown = options.profiles.filter((name) => !PROFILES[name]);
      if (unknown.length) {
        console.error(`bench: unknown profile(s) ${unknown.join(', ')}; known: ${Object.keys(PROFILES).join(', ')}`);
        process.exit(2);
      }
      continue;
    }
    options[key] = typeof options[key] === 'number' ? Number(value) : resolve(value);
    if (typeof options[key] === 'number' && !(options[key] > 0)) {
      console.error(`bench: ${argv[i]} needs a positive number, got '${value}'`);
      process.exit(2);
    }
  }
  return options;
}

const say = (text) => process.stdout.write(`${text}\n`);

// ---- screens -------------------------------------------------------------

// The screens both pages are measured on. `loadOnly`: the load to the first
// frame alone (no idle time, no drag), with `loadGoal` its goal in ms.
const PROFILES = {
  desktop: {
    label: 'desktop: 1280 x 900 CSS px at devicePixelRatio 1',
    viewport: { width: 1280, height: 900, deviceScaleFactor: 1 },
  },
  ratio2: {
    label: 'sharp screen: 1280 x 900 CSS px at devicePixelRatio 2',
    viewport: { width: 1280, height: 900, deviceScaleFactor: 2 },
  },
  phone: {
    label: 'phone: 360 x 740 CSS px at devicePixelRatio 3, touch; CPU 4 x slower; network "Slow 4G" '
      + '(1.44 Mbit/s down, 0.68 up, 562.5 ms round trip)',
    viewport: { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    cpuSlowdown: 4,
    network: 'Slow 4G',
    loadOnly: true,
    loadGoal: 1500,
  },
  // The same phone on DevTools' faster mobile preset, for comparison.
  phone4g: {
    label: 'phone on "Fast 4G": as phone, network 9 Mbit/s down, 1.5 up, 165 ms round trip',
    viewport: { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    cpuSlowdown: 4,
    network: 'Fast 4G',
    loadOnly: true,
    loadGoal: 1500,
  },
};

// ---- serving -------------------------------------------------------------

// Each site on 127.0.0.1 and a free port, with no-store (every run loads the
// whole site from the network, like a first visit). The two cross-origin
// headers isolate the page, which gives its performance.now() 5 us steps
// instead of 100 us; both sites are served alike.
const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// ---- sizes ---------------------------------------------------------------

function siteFiles(root) {
  const files = [];
  for (const entry of readdirSync(root, { withFileTypes: true })) {
    const path = join(root, entry.name);
    if (entry.isDirectory()) files.push(...siteFiles(path));
    else if (entry.isFile()) files.push(path);
  }
  return files.sort();
}

// Raw and `gzip -9` bytes of every file, each compressed on its own as a
// server would send it: the PNG icons (for installing the page; compressed
// already, and not loaded with the page) and the source maps (served beside
// the files they map, fetched by a browser's developer tools alone) apart
// from the rest.
const ICON = /\.png$/;
const MAP = /\.map$/;
function siteSize(root) {
  const files = siteFiles(root).map((path) => ({
    path: path.slice(root.length + 1),
    raw: statSync(path).size,
    gzip: execFileSync('gzip', ['-9', '-n', '-c', path], { maxBuffer: 1 << 28 }).length,
  }));
  const total = (list) => ({
    raw: list.reduce((sum, f) => sum + f.raw, 0),
    gzip: list.reduce((sum, f) => sum + f.gzip, 0),
  });
  const group = (pattern) => {
    const list = files.filter((f) => pattern.test(f.path));
    return { count: list.length, ...total(list) };
  };
  return {
    files,
    ...total(files.filter((f) => !ICON.test(f.path) && !MAP.test(f.path))),
    icons: group(ICON),
    maps: group(MAP),
  };
}

// ---- the probe -----------------------------------------------------------

// Runs in the page before its own scripts (injected over the DevTools
// protocol, so the page's script policy does not apply to it). Times are the
// page's performance.now(): milliseconds since navigation start.
function probe() {
  const frames = [];
  let lastMove = null;
  let waiter = null;
  // The document, not its <html>, which may not be there yet.
  // Each frame counted since the last callback gets its time (a restart,
  // which the bench does not make, would count from 0 again).
  let counted = 0;
  new MutationObserver(() => {
    const time = performance.now();
    const count = Number(document.documentElement.dataset.frames || 0);
    for (; counted < count; counted += 1) frames.push(time);
    counted = count;
    if (waiter && frames.length > waiter.after) {
      const done = waiter.done;
      waiter = null;
      done(frames[frames.length - 1]);
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-frames'] });
  // event.timeStamp of an input event is when the browser made the event,
  // i.e. when it took the protocol's dispatch command. Pointer events, since
  // a page that cancels pointerdown gets no compatibility mouse events.
  window.addEventListener('pointermove', (event) => { lastMove = event.timeStamp; }, true);
  window.__bench = {
    frameCount: () => frames.length,
    firstFrame: () => (frames.length ? frames[0] : null),
    lastMove: () => lastMove,
    // Resolves with the time of the first frame after frame number `after`,
    // or null after `timeout` ms.
    frameAfter: (after, timeout) => new Promise((done) => {
      if (frames.length > after) {
        done(frames[after]);
        return;
      }
      waiter = { after, done };
      setTimeout(() => {
        if (waiter && waiter.after === after) {
          waiter = null;
          done(null);
        }
      }, timeout);
    }),
  };
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function frameCount(page) {
  return page.evaluate(() => window.__bench.frameCount());
}

// Waits until no frame has come for `quiet` ms (at most `limit` ms).
async function settle(page, quiet, limit) {
  const start = Date.now();
  let count = await frameCount(page);
  let since = Date.now();
  while (Date.now() - since < quiet && Date.now() - start < limit) {
    await sleep(50);
    const now = await frameCount(page);
    if (now !== count) {
      count = now;
      since = Date.now();
    }
  }
}

async function heapUsed(page) {
  return (await page.metrics()).JSHeapUsedSize;
}

// Loads the page and waits for its first frame; resolves to its time (ms
// since navigation start), or throws with the page's word if it could not
// start.
async function loadAndTime(page, problems, load) {
  await load();
  // The viewer's page sets data-error when it cannot start (no WebGL 2, a
  // lost context, an abort): stop there with its word rather than time out.
  await page.waitForFunction(() => {
    const data = document.documentElement.dataset;
    return data.ready === '1' || Boolean(data.error);
  }, { timeout: 30000 });
  const error = await page.evaluate(() => document.documentElement.dataset.error || '');
  if (error) {
    throw new Error(`${page.url()}: the page could not start (data-error="${error}")`
      + (problems.length ? `: ${problems.join('; ')}` : ''));
  }
  return page.evaluate(() => window.__bench.firstFrame());
}

// The second load of a run, in the same context: once the site's service
// worker (if it has one) controls the page, so that everything comes from
// its cache. Resolves to the first frame's time and the number of files
// (the document included) that did not come from a worker.
async function secondLoad(page, problems, worker) {
  if (worker) await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  const time = await loadAndTime(page, problems, () => page.reload({ waitUntil: 'load' }));
  const notFromWorker = await page.evaluate(() => [...performance.getEntriesByType('navigation'),
    ...performance.getEntriesByType('resource')].filter((entry) => !entry.workerStart).length);
  return { secondLoad: time, notFromWorker };
}

// One run of one page: load to first frame, idle frames, a drag's input to
// frame, peak JS heap, and the second load. `worker`: the site has a service
// worker.
async function measureRun(browser, url, options, profile, worker) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(profile.viewport);
    if (profile.cpuSlowdown) await page.emulateCPUThrottling(profile.cpuSlowdown);
    if (profile.network) await page.emulateNetworkConditions(PredefinedNetworkConditions[profile.network]);
    await page.evaluateOnNewDocument(probe);
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(message.text());
    });
    const loadToFirstFrame = await loadAndTime(page, problems, () => page.goto(url, { waitUntil: 'load' }));
    // Where the load went: the document parsed (its deferred scripts run),
    // and the wasm file received.
    const milestones = await page.evaluate(() => {
      const navigation = performance.getEntriesByType('navigation')[0];
      const wasm = performance.getEntriesByType('resource').find((entry) => /\.wasm$/.test(entry.name));
      return {
        contentLoaded: navigation ? navigation.domContentLoadedEventEnd : null,
        wasmReceived: wasm ? wasm.responseEnd : null,
      };
    });
    let peakHeap = await heapUsed(page);
    if (profile.loadOnly) {
      return { loadToFirstFrame, ...milestones, idleFrames: NaN, latencies: [], missed: NaN, busyPerFrame: NaN,
        scriptPerFrame: NaN, peakHeap, wasmMemory: null, ...await secondLoad(page, problems, worker), problems };
    }

    // Idle: once the start-up frames are over, count frames while nothing
    // happens.
    await settle(page, 500, 5000);
    const idleStart = await frameCount(page);
    await sleep(options.idleSeconds * 1000);
    const idleFrames = (await frameCount(page)) - idleStart;
    peakHeap = Math.max(peakHeap, await heapUsed(page));

    // A left-button drag around a circle in the canvas. After each move,
    // wait for its frame, then a random 0-20 ms so the moves fall at every
    // phase of the browser's frame clock.
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    const radius = Math.min(box.width, box.height) / 4;
    const session = await page.createCDPSession();
    const mouse = (type, x, y) =>
      session.send('Input.dispatchMouseEvent', {
        type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1,
      });
    await mouse('mousePressed', cx + radius, cy);
    await settle(page, 200, 2000);
    const latencies = [];
    let missed = 0;
    // Main-thread time (all tasks, and JavaScript alone) over the drag, per
    // frame drawn. It includes this probe's own calls, alike on both pages.
    const busyBefore = await page.metrics();
    const framesBefore = await frameCount(page);
    for (let i = 1; i <= options.moves; i += 1) {
      const angle = (i * 2 * Math.PI) / 90; // 4 degrees a move: about 8 pixels
      const before = await frameCount(page);
      await mouse('mouseMoved', Math.round(cx + radius * Math.cos(angle)), Math.round(cy + radius * Math.sin(angle)));
      const frame = await page.evaluate((after) => window.__bench.frameAfter(after, 1000), before);
      const move = await page.evaluate(() => window.__bench.lastMove());
      if (frame === null || move === null) missed += 1;
      else latencies.push(frame - move);
      if (i % 50 === 0) peakHeap = Math.max(peakHeap, await heapUsed(page));
      await sleep(Math.random() * 20);
    }
    const busyAfter = await page.metrics();
    const dragFrames = (await frameCount(page)) - framesBefore;
    const busyPerFrame = ((busyAfter.TaskDuration - busyBefore.TaskDuration) * 1000) / dragFrames;
    const scriptPerFrame = ((busyAfter.ScriptDuration - busyBefore.ScriptDuration) * 1000) / dragFrames;
    await mouse('mouseReleased', Math.round(cx + radius * Math.cos((options.moves * 2 * Math.PI) / 90)),
      Math.round(cy + radius * Math.sin((options.moves * 2 * Math.PI) / 90)));
    await settle(page, 300, 3000);
    peakHeap = Math.max(peakHeap, await heapUsed(page));
    const wasmMemory = await page.evaluate(() =>
      (globalThis.HEAP8 ? globalThis.HEAP8.length : null));
    await session.detach();
    return { loadToFirstFrame, ...milestones, idleFrames, latencies, missed, busyPerFrame, scriptPerFrame, peakHeap, wasmMemory,
      ...await secondLoad(page, problems, worker), problems };
  } finally {
    await context.close();
  }
}

// ---- figures -------------------------------------------------------------

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  // Nearest rank: the smallest value with at least q of the samples at or below it.
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const fixed = (digits) => (value) => (Number.isFinite(value) ? value.toFixed(digits) : '-');
const spread = (values, format) =>
  `${format(median(values))} (${format(Math.min(...values))} - ${format(Math.max(...values))})`;

function table(rows) {
  const header = ['row', 'viewer page: median (min - max)', 'empty page: median (min - max)', 'viewer / empty', 'goal'];
  const cells = [header, ...rows];
  const widths = header.map((_, c) => Math.max(...cells.map((r) => String(r[c]).length)));
  const line = (r) => `| ${r.map((cell, c) => String(cell).padEnd(widths[c])).join(' | ')} |`;
  const rule = `|${widths.map((w, c) => (c === 0 || c === 4 ? `:${'-'.repeat(w + 1)}` : `${'-'.repeat(w + 1)}:`)).join('|')}|`;
  return [line(header), rule, ...rows.map(line)].join('\n');
}

const verdict = (met, goal) => `${goal}: ${met ? 'met' : 'missed'}`;

// Runs both pages under one profile; resolves to {viewer: [run...], empty: [run...]}.
async function measureProfile(browser, servers, options, profile) {
  for (const name of ['viewer', 'empty']) {
    const warm = await measureRun(browser, servers[name].url, { ...options, moves: 20, idleSeconds: 0.5 }, profile,
      servers[name].worker);
    say(`  warm-up ${name}: first frame at ${warm.loadToFirstFrame.toFixed(1)} ms (not counted)`);
  }
  const results = { viewer: [], empty: [] };
  for (let run = 0; run < options.runs; run += 1) {
    // The order turns round from run to run, so neither page always goes first.
    const order = run % 2 ? ['empty', 'viewer'] : ['viewer', 'empty'];
    for (const name of order) {
      const result = await measureRun(browser, servers[name].url, options, profile, servers[name].worker);
      results[name].push(result);
      say(`  run ${run + 1} ${name}: first frame ${result.loadToFirstFrame.toFixed(1)} ms `
        + `(parsed ${result.contentLoaded.toFixed(1)}, wasm in ${result.wasmReceived.toFixed(1)}), `
        + `second load ${result.secondLoad.toFixed(1)} ms (${result.notFromWorker} files not from a worker)`
        + (profile.loadOnly ? '' : `, idle frames ${result.idleFrames}, input to frame median `
          + `${median(result.latencies).toFixed(2)} ms, missed ${result.missed}, heap ${(result.peakHeap / 1024).toFixed(0)} KiB`));
      for (const problem of result.problems) say(`    page error: ${problem}`);
    }
  }
  return results;
}

// The table's rows for one profile's results.
function rows(results, sizes, options, profile) {
  const per = (name, pick) => results[name].map(pick);
  const pooled = (name) => results[name].flatMap((r) => r.latencies);
  const first = { viewer: per('viewer', (r) => r.loadToFirstFrame), empty: per('empty', (r) => r.loadToFirstFrame) };
  const second = { viewer: per('viewer', (r) => r.secondLoad), empty: per('empty', (r) => r.secondLoad) };
  // Each run's second load against its own first.
  const again = {
    viewer: per('viewer', (r) => r.secondLoad / r.loadToFirstFrame),
    empty: per('empty', (r) => r.secondLoad / r.loadToFirstFrame),
  };
  const loaded = { viewer: per('viewer', (r) => r.contentLoaded), empty: per('empty', (r) => r.contentLoaded) };
  const wasmIn = { viewer: per('viewer', (r) => r.wasmReceived), empty: per('empty', (r) => r.wasmReceived) };
  const heap = { viewer: per('viewer', (r) => r.peakHeap / 1024), empty: per('empty', (r) => r.peakHeap / 1024) };

  const f1 = fixed(1);
  const f2 = fixed(2);
  const f0 = fixed(0);
  const kb = (bytes) => (bytes / 1024).toFixed(1);
  const firstRatio = median(first.viewer) / median(first.empty);
  const sizeGoal = 60 * 1024; // bytes
  const loadRow = profile.loadGoal
    ? ['load to first frame (ms)', spread(first.viewer, f1), spread(first.empty, f1), f2(firstRatio),
      verdict(median(first.viewer) <= profile.loadGoal, `<= ${profile.loadGoal} ms`)]
    : ['load to first frame (ms)', spread(first.viewer, f1), spread(first.empty, f1), f2(firstRatio),
      verdict(firstRatio <= 1.3, '<= 1.3 x')];
  const out = [
    loadRow,
    ['  of which: document parsed (ms)', spread(loaded.viewer, f1), spread(loaded.empty, f1),
      f2(median(loaded.viewer) / median(loaded.empty)), ''],
    ['  of which: wasm received (ms)', spread(wasmIn.viewer, f1), spread(wasmIn.empty, f1),
      f2(median(wasmIn.viewer) / median(wasmIn.empty)), ''],
    ['second load to first frame (ms): viewer from its worker\'s cache, empty from the network',
      spread(second.viewer, f1), spread(second.empty, f1), f2(median(second.viewer) / median(second.empty)), ''],
    ['  second load / first load, each run', spread(again.viewer, f2), spread(again.empty, f2), '-', ''],
    ['site size without the PNG icons and source maps, raw (KiB)', kb(sizes.viewer.raw), kb(sizes.empty.raw),
      f2(sizes.viewer.raw / sizes.empty.raw), ''],
    ['site size without the PNG icons and source maps, gzip -9 (KiB)', kb(sizes.viewer.gzip), kb(sizes.empty.gzip),
      f2(sizes.viewer.gzip / sizes.empty.gzip), verdict(sizes.viewer.gzip <= sizeGoal, '<= 60 KiB')],
    ['site size with the PNG icons, without source maps, gzip -9 (KiB)',
      ...['viewer', 'empty'].map((name) => kb(sizes[name].gzip + sizes[name].icons.gzip)),
      f2((sizes.viewer.gzip + sizes.viewer.icons.gzip) / (sizes.empty.gzip + sizes.empty.icons.gzip)), ''],
    ...[['PNG icons', 'icons'], ['source maps (for developer tools only)', 'maps']].map(([label, key]) => [
      `${label}, raw / gzip -9 (KiB)`, ...['viewer', 'empty'].map((name) => (sizes[name][key].count
        ? `${sizes[name][key].count}: ${kb(sizes[name][key].raw)} / ${kb(sizes[name][key].gzip)}` : 'none')), '-', '']),
  ];
  if (profile.loadOnly) {
    out.push(['peak JS heap used (KiB)', spread(heap.viewer, f0), spread(heap.empty, f0),
      f2(median(heap.viewer) / median(heap.empty)), '']);
    return out;
  }
  const idle = { viewer: per('viewer', (r) => r.idleFrames), empty: per('empty', (r) => r.idleFrames) };
  const busy = { viewer: per('viewer', (r) => r.busyPerFrame), empty: per('empty', (r) => r.busyPerFrame) };
  const script = { viewer: per('viewer', (r) => r.scriptPerFrame), empty: per('empty', (r) => r.scriptPerFrame) };
  const lat = { viewer: pooled('viewer'), empty: pooled('empty') };
  const latMedian = { viewer: median(lat.viewer), empty: median(lat.empty) };
  const latP95 = { viewer: quantile(lat.viewer, 0.95), empty: quantile(lat.empty, 0.95) };
  const missed = { viewer: per('viewer', (r) => r.missed), empty: per('empty', (r) => r.missed) };
  const wasm = { viewer: results.viewer[0].wasmMemory, empty: results.empty[0].wasmMemory };
  const medRatio = latMedian.viewer / latMedian.empty;
  const p95Ratio = latP95.viewer / latP95.empty;
  out.push(
    [`idle ${options.idleSeconds} s: frames`, spread(idle.viewer, f0), spread(idle.empty, f0), '-',
      verdict(Math.max(...idle.viewer) === 0, '0')],
    [`input to frame (ms), ${options.moves} moves a run`, `${f2(latMedian.viewer)} (${f2(Math.min(...lat.viewer))} - ${f2(Math.max(...lat.viewer))})`,
      `${f2(latMedian.empty)} (${f2(Math.min(...lat.empty))} - ${f2(Math.max(...lat.empty))})`, f2(medRatio),
      verdict(medRatio <= 1.3, '<= 1.3 x')],
    ['input to frame, 95th percentile (ms)', f2(latP95.viewer), f2(latP95.empty), f2(p95Ratio),
      verdict(p95Ratio <= 1.3, '<= 1.3 x')],
    ['moves with no frame within 1 s', spread(missed.viewer, f0), spread(missed.empty, f0), '-', ''],
    ['main thread busy per drag frame (ms)', spread(busy.viewer, f2), spread(busy.empty, f2),
      f2(median(busy.viewer) / median(busy.empty)), ''],
    ['  of which JavaScript (ms)', spread(script.viewer, f2), spread(script.empty, f2),
      f2(median(script.viewer) / median(script.empty)), ''],
    ['peak JS heap used (KiB)', spread(heap.viewer, f0), spread(heap.empty, f0),
      f2(median(heap.viewer) / median(heap.empty)), ''],
    ['wasm memory (KiB)', wasm.viewer === null ? '-' : f0(wasm.viewer / 1024), wasm.empty === null ? '-' : f0(wasm.empty / 1024),
      wasm.viewer && wasm.empty ? f2(wasm.viewer / wasm.empty) : '-', ''],
  );
  return out;
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  for (const [name, root] of [['viewer', options.viewer], ['empty', options.empty]]) {
    try {
      statSync(join(root, 'index.html'));
    } catch {
      console.error(`bench: no ${name} site at ${root} (index.html missing): build it first`);
      process.exit(2);
    }
  }

  const sizes = { viewer: siteSize(options.viewer), empty: siteSize(options.empty) };
  const servers = {
    viewer: await serveSite(options.viewer, ISOLATION),
    empty: await serveSite(options.empty, ISOLATION),
  };
  servers.viewer.worker = existsSync(join(options.viewer, 'sw.js'));
  servers.empty.worker = existsSync(join(options.empty, 'sw.js'));
  const browser = await puppeteer.launch({
    executablePath: options.chromium,
    headless: true,
    defaultViewport: PROFILES.desktop.viewport,
    args: [
      '--no-sandbox', // root in a container
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', // software WebGL, no GPU here
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
    ],
  });
  const version = await browser.version();
  say(`bench-web: ${version}, ${options.runs} runs of each page, ${options.moves} moves a run, `
    + `${options.idleSeconds} s idle`);

  const results = {};
  try {
    for (const name of options.profiles) {
      say(`${name}: ${PROFILES[name].label}`);
      results[name] = await measureProfile(browser, servers, options, PROFILES[name]);
    }
  } finally {
    await browser.close();
    for (const server of Object.values(servers)) await server.close();
  }

  const sections = options.profiles.map((name) =>
    `${name}: ${PROFILES[name].label}\n\n${table(rows(results[name], sizes, options, PROFILES[name]))}`);
  const text = sections.join('\n\n');
  say('');
  say(text);
  say('');
  say('files (raw / gzip -9 bytes):');
  for (const name of ['viewer', 'empty']) {
    for (const file of sizes[name].files) say(`  ${name} ${file.path}: ${file.raw} / ${file.gzip}`);
  }

  mkdirSync(options.out, { recursive: true });
  writeFileSync(join(options.out, 'table.md'), `${text}\n`);
  const f2 = fixed(2);
  const tsv = ['profile\tpage\trun\tload_to_first_frame_ms\tdocument_parsed_ms\twasm_received_ms\tidle_frames\tinput_to_frame_median_ms\tmissed\tbusy_per_frame_ms\tscript_per_frame_ms\tpeak_js_heap_bytes\tsecond_load_ms\tsecond_load_not_from_worker'];
  for (const profile of options.profiles) {
    for (const name of ['viewer', 'empty']) {
      results[profile][name].forEach((r, i) => tsv.push([profile, name, i + 1, r.loadToFirstFrame.toFixed(2),
        f2(r.contentLoaded), f2(r.wasmReceived), r.idleFrames,
        fixed(3)(median(r.latencies)), r.missed, fixed(3)(r.busyPerFrame), fixed(3)(r.scriptPerFrame),
        r.peakHeap, r.secondLoad.toFixed(2), r.notFromWorker].join('\t')));
      if (!PROFILES[profile].loadOnly) {
        const samples = results[profile][name].flatMap((r) => r.latencies).sort((a, b) => a - b);
        writeFileSync(join(options.out, `latency-${profile}-${name}.dat`), `${samples.map((v) => v.toFixed(3)).join('\n')}\n`);
      }
    }
  }
  writeFileSync(join(options.out, 'runs.tsv'), `${tsv.join('\n')}\n`);
  say(`figures written to ${options.out}/ (table.md, runs.tsv, latency-PROFILE-PAGE.dat)`);
}

main().catch((error) => {
  console.error(`bench: ${error.stack || error}`);
  process.exit(1);
});
