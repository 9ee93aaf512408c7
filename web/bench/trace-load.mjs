// Where a page's load to its first frame goes: a Chromium trace of one load,
// in a fresh incognito context after two discarded ones (as in bench.mjs),
// and a summary of the page's main thread up to the first frame, counted
// from <html data-frames>: script and module evaluation, forced style and
// layout, the microtasks (where the program starts: the wasm instantiated,
// main, the WebGL context), and the GPU round trips the main thread waits
// for. The trace itself opens in Chromium's performance panel.
//
//   node web/bench/trace-load.mjs [--site DIR] [--out FILE] [--chromium PATH]
//
// It measures and prints; it passes or fails nothing.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { serveSite } from '../tests/support/server.mjs';
import { benchOptions } from './options.mjs';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = benchOptions('trace-load.mjs', {
  site: join(repo, 'build-web/site'),
  out: join(repo, 'build-web/bench-results/load-trace.json'),
  chromium: process.env.CHROMIUM || '/usr/bin/chromium',
});

const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'v8.execute',
  'disabled-by-default-v8.compile', 'blink', 'blink.user_timing', 'loading', 'gpu'];

// Runs in the page before its scripts: the time of its first frame.
function probe() {
  new MutationObserver((_, observer) => {
    if (document.documentElement.dataset.frames) {
      window.__firstFrame = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-frames'] });
}

async function load(browser, url, trace) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(probe);
    if (trace) await page.tracing.start({ categories: CATEGORIES });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.__firstFrame !== undefined, { timeout: 30000 });
    const first = await page.evaluate(() => window.__firstFrame);
    return { first, trace: trace ? await page.tracing.stop() : null };
  } finally {
    await context.close();
  }
}

// The page's main thread from navigation start to `until` ms: the events
// that matter for the first frame, each summed, and the longest of them.
function summary(events, until) {
  const navigation = events.filter((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame
    && e.args.data.documentLoaderURL?.startsWith('http')).at(-1);
  const start = navigation.ts;
  const main = (e) => e.pid === navigation.pid && e.tid === navigation.tid && e.ph === 'X';
  const within = events.filter((e) => main(e) && e.ts >= start && (e.ts - start) / 1000 <= until);
  const groups = {
    'script evaluation (classic)': ['EvaluateScript'],
    'module evaluation': ['v8.evaluateModule'],
    'script and module compile': ['v8.compile', 'v8.compileModule'],
    'microtasks (the program starts here)': ['RunMicrotasks'],
    'style recalculation': ['UpdateLayoutTree'],
    layout: ['Layout'],
    paint: ['Paint'],
    'GPU round trips (the main thread waits)': ['CommandBufferProxyImpl::WaitForGetOffset'],
    'wasm compile, main thread': ['v8.wasm.compileConsume', 'v8.wasm.compileConsumeDone'],
  };
  const lines = [];
  for (const [label, names] of Object.entries(groups)) {
    const list = within.filter((e) => names.includes(e.name));
    const total = list.reduce((sum, e) => sum + e.dur / 1000, 0);
    const longest = list.reduce((best, e) => (e.dur > (best?.dur ?? -1) ? e : best), null);
    lines.push(`  ${label.padEnd(42)} ${total.toFixed(1).padStart(6)} ms in ${String(list.length).padStart(3)}`
      + (longest ? `, longest ${(longest.dur / 1000).toFixed(1)} ms at ${((longest.ts - start) / 1000).toFixed(1)} ms` : ''));
  }
  return lines.join('\n');
}

const server = await serveSite(options.site, {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
});
const browser = await puppeteer.launch({
  executablePath: options.chromium,
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
try {
  await load(browser, server.url, false);
  await load(browser, server.url, false);
  const { first, trace } = await load(browser, server.url, true);
  const text = Buffer.from(trace).toString('utf8');
  mkdirSync(dirname(options.out), { recursive: true });
  writeFileSync(options.out, text);
  const { traceEvents } = JSON.parse(text);
  console.log(`trace-load: ${options.site}: first frame at ${first.toFixed(1)} ms (traced); trace in ${options.out}`);
  console.log(`the page's main thread up to the first frame:\n${summary(traceEvents, first)}`);
} finally {
  await browser.close();
  await server.close();
}
