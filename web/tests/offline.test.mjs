// The page installable and offline, in headless Chromium: the browser's own
// installability check on the manifest, icons and service worker the build
// made; a reload with the site's server stopped, and a link with a history
// opened then; and a second build served
// at the same address, which must replace the first whole, or, when the
// server holds a mix of both, never be installed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { appendFile, cp, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import * as code from '../page/history-code.js';

import { BROWSERS, launchBrowser, ViewerPage } from './support/browser.mjs';
import { ROOT, SITE_DIR } from './support/paths.mjs';
import { decodePng, pixel } from './support/png.mjs';
import { serveSite } from './support/server.mjs';

// The build step that writes the worker, rerun on a changed copy of the site.
const WORKER_STEP = join(ROOT, 'web/offline/worker.cmake');
// The manifest's name comes from here.
const DESKTOP_ENTRY = readFileSync(join(ROOT, 'data/transform-viewer.desktop'), 'utf8');
// The icon's background and the square's colour, at points of its 64 x 64
// drawing away from any edge.
const ICON_POINTS = [
  { at: [5, 30], colour: [0x10, 0x10, 0x18] },
  { at: [12, 17], colour: [0x80, 0x80, 0xff] },
];

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The build a site's worker names its cache by.
async function buildOf(dir) {
  return /const BUILD = '([0-9a-f]+)';/.exec(await readFile(join(dir, 'sw.js'), 'utf8'))[1];
}

// A copy of the built site, for a test to change and rebuild.
async function copySite() {
  const dir = await mkdtemp(join(tmpdir(), 'tv-site-'));
  await cp(SITE_DIR, dir, { recursive: true });
  return dir;
}

// The second build: its index.html marked, its style sheet changed, and the
// worker written again by the build's own step.
async function secondBuild(dir) {
  const index = join(dir, 'index.html');
  await writeFile(index, (await readFile(index, 'utf8')).replace('<head>', '<head>\n<meta name="build" content="second">'));
  await appendFile(join(dir, 'page.css'), '\n/* the second build */\n');
  execFileSync('cmake', [`-DSITE=${dir}`, '-P', WORKER_STEP]);
}

// Waits until the site's worker controls the page: installed, every file
// cached and checked, active.
function controlled(viewer) {
  return viewer.waitFor('the service worker to control the page', () => navigator.serviceWorker.controller !== null,
    undefined, () => viewer.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      const worker = registration && (registration.installing || registration.waiting || registration.active);
      return worker ? `a worker ${worker.state}, controlling nothing` : 'no worker registered';
    }));
}

// Resolves to how the install of the site's next worker ends: 'installed'
// (waiting) or 'redundant' (failed). Follows the browser's events; the
// install starts from the update check of the page's last load.
function nextInstall(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (registration.waiting) return 'installed';
    const worker = registration.installing
      ?? await new Promise((found) => registration.addEventListener('updatefound', () => found(registration.installing), { once: true }));
    return new Promise((done) => {
      const check = () => {
        if (worker.state === 'installed' || worker.state === 'redundant') done(worker.state);
      };
      worker.addEventListener('statechange', check);
      check();
    });
  });
}

// Reloads and waits for the first frame of the page that stays: one that
// reloads itself onto a new build is followed to the new one (a page that
// goes on reloading fails).
async function reload(viewer, ready = () => document.documentElement.dataset.ready === '1') {
  await viewer.page.reload({ waitUntil: 'load' });
  for (let navigations = 0; ; navigations++) {
    try {
      await viewer.waitFor('the page to be ready after a reload', ready, undefined,
        () => viewer.page.evaluate(() => `data-ready=${document.documentElement.dataset.ready}`));
      return;
    } catch (error) {
      if (!/context was destroyed|navigation/i.test(String(error)) || navigations >= 3) throw error;
    }
  }
}

// What the page gets for each file of `dir` (through its worker, from the
// cache when the server is stopped): the SHA-256 of each, and of the site's
// address.
function servedHashes(page, paths) {
  return page.evaluate(async (list) => {
    const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
    const out = {};
    for (const path of list) {
      const response = await fetch(path);
      out[path] = response.ok ? hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer())) : `HTTP ${response.status}`;
    }
    return out;
  }, paths);
}

async function siteHashes(dir) {
  const out = {};
  for (const name of (await readdir(dir)).filter((n) => n !== 'sw.js').sort()) {
    out[name] = sha256(await readFile(join(dir, name)));
  }
  out['./'] = out['index.html'];
  return out;
}

const cacheNames = (page) => page.evaluate(() => caches.keys());
// The worker names a build's cache by the site's address and the build.
const cacheName = (site, build) => `${site.url} build ${build}`;

// Chromium only: the installability check is a DevTools call of its own,
// and the tests read the worker's caches through it.
describe('the page offline in chromium', { skip: !BROWSERS.includes('chromium') && 'chromium is not among TV_BROWSERS' }, () => {
  let browser;
  const cleanup = [];

  before(async () => {
    browser = await launchBrowser('chromium');
  });
  after(async () => {
    for (const step of cleanup.reverse()) await step();
    await browser?.close();
  });

  // A fresh page of the site at `url`, in `context` (an incognito one keeps
  // each test's worker and caches apart).
  async function open(context, url) {
    const viewer = await ViewerPage.open(
      { newPage: () => context.newPage(), browserName: browser.browserName, watchPids: browser.watchPids }, url);
    cleanup.push(() => viewer.close().catch(() => {}));
    return viewer;
  }

  async function incognito() {
    const context = await browser.createBrowserContext();
    cleanup.push(() => context.close());
    return context;
  }

  async function serve(dir) {
    const site = await serveSite(dir);
    cleanup.push(() => site.close());
    return site;
  }

  test('chromium: the page is installable: its manifest, icons and worker', async () => {
    // Not incognito: Chromium installs nothing from an incognito window.
    const site = await serve(SITE_DIR);
    const viewer = await open(browser.defaultBrowserContext(), site.url);
    await controlled(viewer);
    const cdp = await viewer.page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);

    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    assert.equal(url, `${site.url}manifest.webmanifest`);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, /^Name=(.*)$/m.exec(DESKTOP_ENTRY)[1]);
    assert.equal(manifest.display, 'standalone');
    // The colours are page.css's: the page's background under the view is
    // the manifest's background.
    const paper = await viewer.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
    assert.equal(rgb(manifest.background_color), paper);

    assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
    for (const icon of manifest.icons) {
      const image = decodePng(await readFile(join(SITE_DIR, icon.src)));
      const size = Number(icon.sizes.split('x')[0]);
      assert.deepEqual([image.width, image.height], [size, size], icon.src);
      for (const { at, colour } of ICON_POINTS) {
        const [x, y] = at.map((v) => Math.round(((v + 0.5) * size) / 64));
        assert.deepEqual(pixel(image, x, y), colour, `${icon.src} at (${x}, ${y})`);
      }
    }
    // No policy violation and no failed load: the page's policy lets in the
    // manifest and the worker.
    assert.deepEqual(viewer.errors, []);
  });

  test('chromium: after one visit, a reload with the server stopped reaches the first frame and the start-up dump', async () => {
    const site = await serve(SITE_DIR);
    const viewer = await open(await incognito(), site.url);
    await controlled(viewer);
    const online = await viewer.consoleText();
    assert.match(online, /^1\(0\)\t\t0\(1\)\t\t0\(2\)\t\t0\(3\)\t\t\n(.*\t\t\n){3}\n$/);
    await site.close();

    await reload(viewer);
    assert.equal(await viewer.consoleText(), online);
    assert.ok(await viewer.frameCount() >= 1);
    // Every file of the page came from the worker.
    const fromNetwork = await viewer.page.evaluate(() => [...performance.getEntriesByType('navigation'),
      ...performance.getEntriesByType('resource')].filter((entry) => !entry.workerStart).map((entry) => entry.name));
    assert.deepEqual(fromNetwork, []);
  });

  test('chromium: offline, a link with a history rebuilds its state from the worker', async () => {
    const site = await serve(SITE_DIR);
    const context = await incognito();
    const viewer = await open(context, site.url);
    await controlled(viewer);
    await viewer.play(['key g', 'press 1 300 200', 'drag 320 214', 'drag 345 230', 'frame', 'release 1 345 230',
      'key Up', 'key m', 'frame'].join('\n'));
    const url = await viewer.page.evaluate(() => location.href);
    assert.match(url, new RegExp(`#v${code.VERSION}\\.[A-Za-z0-9_-]+$`));
    const panel = (page) => page.$$eval('#state td, #operation', (cells) => cells.map((cell) => cell.textContent));
    const want = { console: await viewer.consoleText(), panel: await panel(viewer.page) };
    await site.close();

    const linked = await open(context, url);
    assert.deepEqual({ console: await linked.consoleText(), panel: await panel(linked.page) }, want);
    const fromNetwork = await linked.page.evaluate(() => [...performance.getEntriesByType('navigation'),
      ...performance.getEntriesByType('resource')].filter((entry) => !entry.workerStart).map((entry) => entry.name));
    assert.deepEqual(fromNetwork, []);
    assert.deepEqual(linked.errors, []);
  });

  test('chromium: a second build at the same address replaces the first after reloads: its files alone, the old cache gone', async () => {
    const dir = await copySite();
    cleanup.push(() => rm(dir, { recursive: true, force: true }));
    const first = await buildOf(dir);
    const site = await serve(dir);
    const viewer = await open(await incognito(), site.url);
    await controlled(viewer);
    assert.deepEqual(await cacheNames(viewer.page), [cacheName(site, first)]);

    await secondBuild(dir);
    const second = await buildOf(dir);
    assert.notEqual(second, first);
    // The next load still runs the first build, from its cache, while the
    // browser installs the second beside it.
    await reload(viewer);
    assert.equal(await viewer.page.$('meta[name="build"]'), null);
    assert.equal(await nextInstall(viewer.page), 'installed');
    // The load after that hands over, and the page reloads onto the second.
    await reload(viewer, () => document.querySelector('meta[name="build"]') !== null
      && document.documentElement.dataset.ready === '1');

    // With the server stopped, everything the page gets is the second
    // build's, from the one cache left.
    await site.close();
    const expected = await siteHashes(dir);
    assert.deepEqual(await servedHashes(viewer.page, Object.keys(expected)), expected);
    assert.deepEqual(await cacheNames(viewer.page), [cacheName(site, second)]);
    assert.match(await viewer.consoleText(), /^1\(0\)/);
    assert.deepEqual(viewer.errors, []);
  });

  test('chromium: a server caught half-way through an update (a new worker, an old file) leaves the first build in place', async () => {
    const dir = await copySite();
    cleanup.push(() => rm(dir, { recursive: true, force: true }));
    const first = await buildOf(dir);
    const expected = await siteHashes(dir);
    const site = await serve(dir);
    const viewer = await open(await incognito(), site.url);
    await controlled(viewer);

    // The second build's worker and index.html, the first build's page.css.
    const css = await readFile(join(dir, 'page.css'));
    await secondBuild(dir);
    await writeFile(join(dir, 'page.css'), css);
    await reload(viewer);
    assert.equal(await nextInstall(viewer.page), 'redundant');
    await reload(viewer);

    assert.equal(await viewer.page.$('meta[name="build"]'), null);
    assert.deepEqual(await cacheNames(viewer.page), [cacheName(site, first)]);
    await site.close();
    assert.deepEqual(await servedHashes(viewer.page, Object.keys(expected)), expected);
  });
});
