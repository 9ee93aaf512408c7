// The browser side of a comparison: a headless browser driven by
// puppeteer-core with real input events through its cross-browser mouse,
// keyboard and touch screen (DevTools in Chromium, WebDriver BiDi in
// Firefox), playing the same scripts as the desktop player. BROWSERS names
// the browsers the tests run in; launchBrowser starts one by its name.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

import { decodePng } from './png.mjs';
import { parseScript } from './script.mjs';

export const CHROMIUM = process.env.TV_CHROMIUM ?? '/usr/bin/chromium';
export const FIREFOX = process.env.TV_FIREFOX ?? '/usr/bin/firefox-esr';
// Every browser the tests know, by name, and its program.
export const EXECUTABLES = { chromium: CHROMIUM, firefox: FIREFOX };
// The browsers to test: all of them, or the comma-separated names in
// TV_BROWSERS (TV_BROWSERS=chromium for a quicker run).
// WebKit (WebKitGTK, driven over W3C WebDriver classic by webkit.test.mjs
// alone) is a name of TV_BROWSERS too: WEBKIT says whether it is chosen.
const NAMES = (() => {
  const known = [...Object.keys(EXECUTABLES), 'webkit'];
  const names = (process.env.TV_BROWSERS ?? known.join(','))
    .split(',').map((name) => name.trim()).filter(Boolean);
  const unknown = names.filter((name) => !known.includes(name));
  if (unknown.length > 0 || names.length === 0) {
    throw new Error(`TV_BROWSERS=${process.env.TV_BROWSERS}: choose from ${known.join(', ')}`);
  }
  return names;
})();
export const BROWSERS = NAMES.filter((name) => name in EXECUTABLES);
export const WEBKIT = NAMES.includes('webkit');

export const WINDOW = { width: 640, height: 480 };
// A screen on which the page shows the window at its own size, one CSS
// pixel a window pixel, so that the scripts' positions and frames need no
// scaling; with room around the canvas for drags that leave it. The page's
// wide layout starts at 79rem (1264 px), where its view column is at its
// narrowest, --console-width (40rem, 640 px): 2 px more leave the view
// 640 px wide (a multiple of 4), whatever the height.
export const VIEWPORT = { width: 1266, height: 1000, deviceScaleFactor: 1 };

// Script key names -> puppeteer's key names, the same in both browsers
// (Firefox knows the space bar only as ' ').
const KEYS = {
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
  Escape: 'Escape', Tab: 'Tab', Return: 'Enter', BackSpace: 'Backspace', Delete: 'Delete',
  Home: 'Home', End: 'End', Page_Up: 'PageUp', Page_Down: 'PageDown', Insert: 'Insert',
  space: ' ', Shift: 'Shift', Ctrl: 'Control', Alt: 'Alt',
};
// Typed characters by the key that types them (puppeteer's key codes), so
// that with Shift held they type the shifted character, as on a keyboard.
const PUNCTUATION_CODES = {
  ',': 'Comma', '.': 'Period', '/': 'Slash', ';': 'Semicolon', '-': 'Minus', '=': 'Equal', "'": 'Quote',
  '[': 'BracketLeft', ']': 'BracketRight', '\\': 'Backslash', '`': 'Backquote',
};
function keyCode(name) {
  if (/^[a-z]$/.test(name)) return `Key${name.toUpperCase()}`;
  if (/^[0-9]$/.test(name)) return `Digit${name}`;
  return PUNCTUATION_CODES[name] ?? KEYS[name] ?? name;
}
// Script button -> puppeteer's button name and its DevTools bit in `buttons`.
const BUTTONS = { 1: ['left', 1], 2: ['middle', 4], 3: ['right', 2] };
// Modifier key -> its bit in DevTools' `modifiers`.
const MODIFIER_BITS = { Alt: 1, Ctrl: 2, Shift: 8 };

// Waits on the page follow the browser's work rather than a fixed time: on
// a loaded machine a frame drawn in software is slow, not missing. A wait
// gives up once every process of the browser (and of Firefox's X server)
// has sat idle (asleep, no CPU
// time used) for IDLE_MS, or after LIMIT_MS whatever they do, and then says
// what it waited for, how long, and what came.
const IDLE_MS = 3000;
const LIMIT_MS = 60000;
const POLL_MS = 250;

// Adds the CPU ticks of pid and of every process it started to `ticks`;
// true if a thread of one is running or waiting to run.
function sampleTree(pid, ticks, depth = 0) {
  const read = (path) => {
    try {
      return readFileSync(path, 'latin1');
    } catch {
      return '';
    }
  };
  // Fields after the command name, which is in parentheses and may hold
  // spaces: the state first, utime and stime the 12th and 13th.
  const fields = (stat) => stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const own = fields(read(`/proc/${pid}/stat`));
  if (own.length < 13 || own[0] === 'Z' || own[0] === 'X') return false;
  ticks.set(pid, Number(own[11]) + Number(own[12]));
  let runnable = false;
  let tasks;
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return false;
  }
  for (const tid of tasks) {
    const state = fields(read(`/proc/${pid}/task/${tid}/stat`))[0];
    if (state === 'R' || state === 'D') runnable = true;
    if (depth >= 6) continue;
    for (const child of read(`/proc/${pid}/task/${tid}/children`).split(' ').filter(Boolean)) {
      runnable = sampleTree(Number(child), ticks, depth + 1) || runnable;
    }
  }
  return runnable;
}

// Samples the process trees under `pids`: busy() is true if one of them ran
// or used CPU time since the previous call.
class ProcessWatch {
  constructor(pids) {
    this.pids = pids;
    this.ticks = new Map();
    this.used = 0;  // clock ticks since the first sample
    this.busy();
    this.used = 0;
  }

  busy() {
    const ticks = new Map();
    let runnable = false;
    for (const pid of this.pids) runnable = sampleTree(pid, ticks) || runnable;
    let used = 0;
    for (const [pid, now] of ticks) used += Math.max(0, now - (this.ticks.get(pid) ?? 0));
    this.used += used;
    this.ticks = ticks;
    return runnable || used > 0;
  }
}

// A private X server for Firefox, whose headless mode has WebGL only with
// a display to open (without one it reports
// FEATURE_FAILURE_WEBGL_EXHAUSTED_DRIVERS): resolves to {display, process}.
export async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  xvfb.stderr.on('data', (data) => { errors += data; });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited with ${code} before naming its display: ${errors}`)));
  });
  // Not left behind by a test run that ends without closing its browser.
  const orphaned = () => xvfb.kill();
  process.once('exit', orphaned);
  xvfb.once('exit', () => process.off('exit', orphaned));
  return { display: `:${display}`, process: xvfb };
}

export function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const gone = new Promise((resolve) => child.once('exit', resolve));
  child.kill();
  return gone;
}

// Flags that keep Chromium off this machine's closed network and name its
// software WebGL (SwiftShader) rather than rely on the deprecated fallback
// to it.
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
];

// The browser `name` (one of EXECUTABLES), headless, on a fresh profile that
// browser.close() removes again, with the page's viewport. `args` go on the
// browser's command line; `prefs` are Firefox preferences. Firefox gets an
// X server of its own (startXvfb), also stopped by browser.close().
// browser.watchPids lists the processes whose work the waits follow.
export async function launchBrowser(name, { args = [], prefs = {}, viewport = VIEWPORT, executablePath } = {}) {
  if (!(name in EXECUTABLES)) throw new Error(`unknown browser ${name}: choose from ${Object.keys(EXECUTABLES).join(', ')}`);
  const common = { executablePath: executablePath ?? EXECUTABLES[name], headless: true, defaultViewport: viewport,
    protocolTimeout: 60000 };
  let browser;
  let cleanUp;
  if (name === 'chromium') {
    const profile = await mkdtemp(join(tmpdir(), 'tv-chromium-'));
    cleanUp = () => rm(profile, { recursive: true, force: true });
    try {
      browser = await puppeteer.launch({ ...common, args: [...CHROMIUM_ARGS, `--user-data-dir=${profile}`, ...args] });
    } catch (error) {
      await cleanUp();
      throw error;
    }
    browser.watchPids = [browser.process().pid];
  } else {
    // puppeteer makes and removes Firefox's profile itself.
    const xvfb = await startXvfb();
    cleanUp = () => stopProcess(xvfb.process);
    try {
      browser = await puppeteer.launch({
        ...common,
        browser: 'firefox',
        args,
        // Scrollbars over the page rather than beside it, as puppeteer's
        // headless Chromium has them (--hide-scrollbars): the layout is the
        // same width in both.
        extraPrefsFirefox: { 'ui.useOverlayScrollbars': 1, ...prefs },
        env: { ...process.env, DISPLAY: xvfb.display },
      });
    } catch (error) {
      await cleanUp();
      throw error;
    }
    browser.watchPids = [browser.process().pid, xvfb.process.pid];
  }
  browser.browserName = name;
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      await cleanUp();
    }
  };
  return browser;
}

// A fresh page with the viewer loaded and its first frame drawn; with
// `viewport` (puppeteer's setViewport: size, deviceScaleFactor, isMobile,
// hasTouch), the page is laid out for that screen first.
export class ViewerPage {
  static async open(browser, url, viewport = null) {
    const page = await browser.newPage();
    if (viewport) await page.setViewport(viewport);
    const viewer = new ViewerPage(page, browser);
    page.on('pageerror', (error) => viewer.errors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') viewer.errors.push(message.text());
    });
    page.on('request', (request) => viewer.requests.push(request.url()));
    // Counts the pointer moves that reach the page with several positions
    // merged in them (see mergedMoves), ahead of the page's own listeners.
    await page.evaluateOnNewDocument(() => {
      window.tvMergedMoves = 0;
      addEventListener('pointermove', (e) => {
        if (e.getCoalescedEvents && e.getCoalescedEvents().length > 1) window.tvMergedMoves++;
      }, true);
    });
    await page.goto(url, { waitUntil: 'load' });
    await viewer.waitFor(
      'the page to be ready (data-ready="1")',
      () => document.documentElement.dataset.ready === '1',
      undefined,
      () => viewer.page.evaluate(() => `data-ready=${document.documentElement.dataset.ready}`),
    );
    const box = await page.$eval('#canvas', (canvas) => {
      const r = canvas.getBoundingClientRect();
      return { x: r.left + canvas.clientLeft, y: r.top + canvas.clientTop };
    });
    viewer.origin = box;
    viewer.size = await page.$eval('#canvas', (canvas) => [canvas.clientWidth, canvas.clientHeight]);
    return viewer;
  }

  // Makes the screen narrower or wider until the page shows the canvas at
  // the window's size, for a page whose fonts changed after it opened;
  // resolves to the canvas's new place. The view's width follows the
  // screen's in steps of 4 px but not one for one (the layout may change on
  // the way), so each step scales by what the last one did; where the
  // screen's height is what limits the view, the screen grows taller.
  async fitWindow() {
    let last = null;
    for (let tries = 0; tries < 12; tries++) {
      const canvas = await this.page.$eval('#canvas', (c) => {
        const r = c.getBoundingClientRect();
        return { x: r.left + c.clientLeft, y: r.top + c.clientTop, width: c.clientWidth, height: c.clientHeight,
          store: [c.width, c.height] };
      });
      if (canvas.width === WINDOW.width && canvas.height === WINDOW.height
        && canvas.store[0] === Math.round(WINDOW.width * (this.page.viewport()?.deviceScaleFactor ?? 1))) {
        this.origin = { x: canvas.x, y: canvas.y };
        this.size = [canvas.width, canvas.height];
        return this.origin;
      }
      const viewport = this.page.viewport();
      const short = WINDOW.width - canvas.width;
      const next = { ...viewport };
      if (last && last.viewport.width !== viewport.width && last.width === canvas.width && short > 0) {
        next.height = viewport.height + Math.ceil((short * 3) / 4);  // the width changed nothing
      } else {
        const slope = last && last.width !== canvas.width && last.viewport.width !== viewport.width
          ? (viewport.width - last.viewport.width) / (canvas.width - last.width) : 1;
        next.width = Math.round(viewport.width + short * Math.min(4, Math.max(0.25, slope)));
      }
      last = { viewport, width: canvas.width };
      await this.page.setViewport(next);
      await this.settle();
    }
    throw new Error(`the canvas never came to ${WINDOW.width}x${WINDOW.height} CSS px`);
  }

  constructor(page, browser) {
    this.page = page;
    this.browserName = browser.browserName;
    this.pids = browser.watchPids;
    this.errors = [];
    this.requests = [];
    this.origin = { x: 0, y: 0 };
    this.size = [WINDOW.width, WINDOW.height];  // the canvas's CSS size at load
    this.pointer = null;  // last position sent, window pixels
    this.buttons = 0;  // DevTools bits of the buttons held (for a burst)
    this.modifiers = 0;  // DevTools bits of the modifier keys held (for a burst)
    this.pending = [];  // motions of a burst, sent but not yet answered
    this.cdp = null;  // Chromium's DevTools session, opened by the first burst
    this.frames = {};
  }

  close() {
    return this.page.close();
  }

  // Waits until fn(arg) holds in the page (see IDLE_MS); `what` and
  // `state()` (what came instead) make the message if it never does.
  async waitFor(what, fn, arg, state) {
    const start = Date.now();
    const watch = new ProcessWatch(this.pids);
    let lastBusy = start;
    for (;;) {
      try {
        await this.page.waitForFunction(fn, { polling: 'raf', timeout: POLL_MS }, arg);
        return;
      } catch (error) {
        if (error.name !== 'TimeoutError') throw error;
      }
      if (watch.busy()) lastBusy = Date.now();
      const now = Date.now();
      if (now - lastBusy >= IDLE_MS || now - start >= LIMIT_MS) {
        const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;
        const how = now - start >= LIMIT_MS ? 'still busy at the limit' : `then sat idle for ${seconds(now - lastBusy)}`;
        const cpu = seconds((watch.used * 1000) / 100);  // USER_HZ is 100 on Linux
        throw new Error(`waited for ${what} ${seconds(now - start)}, in which the browser used ${cpu} of CPU time, ` +
          `${how}; came: ${await state()}`);
      }
    }
  }

  // How many pointer moves so far carried more than one position: what a
  // burst makes in Chromium, and never in Firefox.
  mergedMoves() {
    return this.page.evaluate(() => window.tvMergedMoves);
  }

  frameCount() {
    return this.page.evaluate(() => Number(document.documentElement.dataset.frames));
  }

  // Waits for a frame after the `count`th, for as long as the browser works
  // on it (see waitFor).
  frameAfter(count) {
    return this.waitFor(`a frame after frame ${count}`, (n) => Number(document.documentElement.dataset.frames) > n,
      count, async () => `${await this.frameCount()} frames`);
  }

  // A one-finger drag through `points` (page CSS pixels): each move waited
  // for until its frame is drawn, the finger lifted at the last point.
  async touchDrag(points) {
    const [first, ...rest] = points;
    await this.page.touchscreen.touchStart(...first);
    await this.settle();
    for (const point of rest) {
      const before = await this.frameCount();
      await this.page.touchscreen.touchMove(...point);
      await this.frameAfter(before);
    }
    await this.settle();
    await this.page.touchscreen.touchEnd();
  }

  // Two animation frames: a redraw requested by input handled before this
  // call has been drawn by the time the second one runs.
  settle() {
    return this.page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))),
    );
  }

  // The desktop sends no motion for a move to where the pointer already is,
  // and a motion while dragging counts as a trackball step: skip it.
  async moveTo(x, y) {
    if (this.pointer && this.pointer[0] === x && this.pointer[1] === y) return;
    this.pointer = [x, y];
    await this.page.mouse.move(this.origin.x + x, this.origin.y + y);
  }

  // A motion sent and left for the next command to wait for, so that
  // several reach the page merged in one event. Only Chromium's raw
  // Input.dispatchMouseEvent can do that: puppeteer's mouse waits for each
  // motion, and WebDriver BiDi never merges motions. Elsewhere a burst is
  // a run of plain motions, which the desktop's console cannot tell apart.
  async burst(x, y) {
    if (this.browserName !== 'chromium') {
      await this.moveTo(x, y);
      return;
    }
    if (this.pointer && this.pointer[0] === x && this.pointer[1] === y) return;
    this.pointer = [x, y];
    this.cdp ??= await this.page.createCDPSession();
    this.pending.push(this.cdp.send('Input.dispatchMouseEvent', {
      type: 'mouseMoved',
      x: this.origin.x + x,
      y: this.origin.y + y,
      buttons: this.buttons,
      modifiers: this.modifiers,
    }));
  }

  // Waits for the motions of a burst, then brings puppeteer's idea of the
  // pointer to where they left it (a move to the same place, which the
  // page's GLUT passes over, as X sends no motion for it).
  async endBurst() {
    if (this.pending.length === 0) return;
    await Promise.all(this.pending);
    this.pending = [];
    const [x, y] = this.pointer;
    await this.page.mouse.move(this.origin.x + x, this.origin.y + y);
  }

  async button(press, number) {
    const [name, bit] = BUTTONS[number];
    if (press) this.buttons |= bit;
    else this.buttons &= ~bit;
    if (press) await this.page.mouse.down({ button: name });
    else await this.page.mouse.up({ button: name });
  }

  async key(name) {
    const capital = /^[A-Z]$/.test(name);
    if (capital) {
      await this.page.keyboard.down('Shift');
      await this.page.keyboard.press(`Key${name}`);  // with Shift held: key 'W', text 'W'
      await this.page.keyboard.up('Shift');
    } else {
      await this.page.keyboard.press(keyCode(name));
    }
  }

  async capture() {
    if (this.size[0] !== WINDOW.width || this.size[1] !== WINDOW.height) {
      throw new Error(`the canvas is ${this.size.join('x')} CSS px: capture the window on a screen like VIEWPORT`);
    }
    await this.settle();
    const png = await this.page.screenshot({
      type: 'png',
      clip: { x: this.origin.x, y: this.origin.y, width: WINDOW.width, height: WINDOW.height },
      captureBeyondViewport: false,
    });
    return decodePng(png);
  }

  async run({ verb, args }) {
    const [a, b, c] = args;
    if (verb !== 'burst') await this.endBurst();
    switch (verb) {
      case 'key':
        await this.key(a);
        if (a === 'Escape') await this.waitExit();
        break;
      case 'keydown':
        this.modifiers |= MODIFIER_BITS[a] ?? 0;
        await this.page.keyboard.down(KEYS[a] ?? a);
        if (a === 'Escape') await this.waitExit();
        break;
      case 'keyup':
        this.modifiers &= ~(MODIFIER_BITS[a] ?? 0);
        await this.page.keyboard.up(KEYS[a] ?? a);
        break;
      case 'press':
      case 'release':
        await this.moveTo(Number(b), Number(c));
        await this.button(verb === 'press', a);
        // Let any redraw requested so far be drawn, so that the first
        // motion of a drag is not answered by a frame asked for before it.
        await this.settle();
        break;
      case 'move':
        await this.moveTo(Number(a), Number(b));
        break;
      case 'burst':
        await this.burst(Number(a), Number(b));
        break;
      case 'drag': {
        // One motion, one trackball step, one frame: waiting for the frame
        // keeps the browser from merging motions the desktop sees apart.
        const before = await this.frameCount();
        await this.moveTo(Number(a), Number(b));
        await this.waitFor(
          `a frame after the motion to (${a}, ${b})`,
          (n) => Number(document.documentElement.dataset.frames) > n,
          before,
          async () => `frames still ${await this.frameCount()}, ${before} before the motion`,
        );
        break;
      }
      case 'frame':
        await this.settle();
        break;
      case 'capture':
        this.frames[a] = await this.capture();
        break;
      default:
        throw new Error(`unknown command ${verb}`);
    }
  }

  async waitExit() {
    await this.waitFor(
      'the viewer to exit (data-exit-status)',
      () => document.documentElement.dataset.exitStatus !== undefined,
      undefined,
      async () => `no exit status; console ends ${JSON.stringify((await this.consoleText()).slice(-80))}`,
    );
  }

  // Plays the script; resolves to {console: string, status: 'exit N' |
  // 'running', frames: {NAME: image}}, shaped like playDesktop's result.
  async play(script) {
    // Window pixels are page pixels from the canvas's corner only on a
    // screen where the page shows the window at its own size.
    if (this.size[0] !== WINDOW.width || this.size[1] !== WINDOW.height) {
      throw new Error(`the canvas is ${this.size.join('x')} CSS px, not the window's ${WINDOW.width}x${WINDOW.height}: `
        + 'play scripts on a screen like VIEWPORT');
    }
    for (const command of parseScript(script)) {
      await this.run(command);
    }
    const exit = await this.page.evaluate(() => document.documentElement.dataset.exitStatus);
    if (exit === undefined) await this.settle();
    return {
      console: await this.consoleText(),
      status: exit === undefined ? 'running' : `exit ${exit}`,
      frames: this.frames,
    };
  }

  consoleText() {
    return this.page.$eval('#console', (element) => element.textContent);
  }
}
