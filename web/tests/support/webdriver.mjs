// The third engine: WebKitGTK's MiniBrowser driven by WebKitWebDriver over
// W3C WebDriver classic (HTTP and JSON, no library), on an Xvfb of its own.
// Only what webkit.test.mjs needs: a session, navigation, scripts, element
// clicks and the actions API's real key and pointer input, and keys held
// through X's own input (XTEST) for the auto-repeat. MiniBrowser
// writes no console lines in automation sessions, so the page's errors are
// not seen here.
import { execFile, spawn } from 'node:child_process';
import { createServer } from 'node:net';

import { startXvfb, stopProcess } from './browser.mjs';

export const WEBKIT_DRIVER = process.env.TV_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';
export const MINIBROWSER = process.env.TV_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// How long a wait for the page may take (ms); a loaded machine draws slowly.
const LIMIT_MS = 60000;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebKitSession {
  // A MiniBrowser window of `width` x `height`, its driver and its X server.
  static async start({ width = 1400, height = 1000 } = {}) {
    const xvfb = await startXvfb();
    const port = await freePort();
    const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`], {
      env: { ...process.env, DISPLAY: xvfb.display },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let errors = '';
    driver.stderr.on('data', (data) => { errors += data; });
    const session = new WebKitSession(`http://127.0.0.1:${port}`, driver, xvfb);
    try {
      // The driver listens once it has started.
      for (let tries = 0; ; tries++) {
        try {
          await session.request('GET', '/status');
          break;
        } catch (error) {
          if (tries > 100 || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${errors}`, { cause: error });
          await new Promise((done) => setTimeout(done, 100));
        }
      }
      const created = await session.request('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
      });
      session.id = created.sessionId;
      session.version = created.capabilities.browserVersion;
      await session.command('POST', '/window/rect', { width, height });
    } catch (error) {
      await session.close();
      throw error;
    }
    return session;
  }

  constructor(base, driver, xvfb) {
    this.base = base;
    this.driver = driver;
    this.xvfb = xvfb;
    this.id = null;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value && value.error) throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}`);
    return value;
  }

  command(method, path, body) {
    return this.request(method, `/session/${this.id}${path}`, body);
  }

  open(url) {
    return this.command('POST', '/url', { url });
  }

  // The value of `body` (a function body) run in the page with `args`.
  run(body, ...args) {
    return this.command('POST', '/execute/sync', { script: body, args });
  }

  // Waits until `body` returns something true; resolves to it.
  async waitFor(what, body, ...args) {
    const start = Date.now();
    for (;;) {
      const value = await this.run(body, ...args);
      if (value) return value;
      if (Date.now() - start > LIMIT_MS) throw new Error(`waited ${LIMIT_MS / 1000} s for ${what}`);
      await new Promise((done) => setTimeout(done, 100));
    }
  }

  ready() {
    return this.waitFor('the first frame', 'return document.documentElement.dataset.ready === "1"');
  }

  frames() {
    return this.run('return Number(document.documentElement.dataset.frames)');
  }

  consoleText() {
    return this.run('return document.getElementById("console").textContent');
  }

  panel() {
    return this.run('return [...document.querySelectorAll("#state td, #operation")].map((cell) => cell.textContent)');
  }

  // A real click on the element that `selector` and its text name.
  async click(selector, text) {
    const elements = await this.command('POST', '/elements', { using: 'css selector', value: selector });
    for (const element of elements) {
      const ref = Object.values(element)[0];
      if (text === undefined || (await this.command('GET', `/element/${ref}/text`)) === text) {
        await this.command('POST', `/element/${ref}/click`, {});
        return;
      }
    }
    throw new Error(`no ${selector} reads ${text}`);
  }

  // Real key presses and releases (the actions API's key values: a
  // character, or WebDriver's code for a named key), to the focused element.
  keys(values) {
    const actions = values.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
    return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  // Key actions as given ({type: 'keyDown' | 'keyUp', value}).
  keyActions(actions) {
    return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  // Real X input through XTEST (xdotool's command line) on the browser's X
  // server: a key held with `xkey('keydown', 'Up')` is auto-repeated by the
  // server, as a person's held key is, which WebDriver's actions (a keyDown
  // of a key held is dropped) cannot do.
  xkey(...args) {
    return new Promise((done, fail) => {
      execFile('xdotool', args, { env: { ...process.env, DISPLAY: this.xvfb.display } }, (error) => {
        if (error) fail(error);
        else done();
      });
    });
  }

  // A left-button drag through `points`, viewport CSS pixels.
  drag(points) {
    const [first, ...rest] = points;
    const move = ([x, y]) => ({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 16 });
    return this.command('POST', '/actions', {
      actions: [{
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [move(first), { type: 'pointerDown', button: 0 }, ...rest.map(move), { type: 'pointerUp', button: 0 }],
      }],
    });
  }

  async close() {
    try {
      if (this.id) await this.command('DELETE', '');
    } catch {
      // The browser is going anyway.
    }
    await stopProcess(this.driver);
    await stopProcess(this.xvfb.process);
  }
}
