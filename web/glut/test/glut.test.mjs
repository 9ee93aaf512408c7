// Browser tests of our own GLUT (web/glut/) and the page around it: the GLUT
// event echo (echo.cpp) runs behind the real page in each headless browser
// of BROWSERS (Chromium and Firefox), driven with real input events through
// puppeteer, and every callback it prints is checked line by line against
// what freeglut gives a program on X.
//
//   node --test web/glut/test/   (after the echo is built: make test-web-glut)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { BROWSERS, launchBrowser, VIEWPORT as PAGE_VIEWPORT } from '../../tests/support/browser.mjs';
import { forEachBrowser } from '../../tests/support/served.mjs';

const ROOT = resolve(fileURLToPath(import.meta.url), '../../../..');
const SITE = resolve(ROOT, process.env.TV_ECHO_SITE ?? 'build-web/glut-echo');
const VIEWPORT = { ...PAGE_VIEWPORT, hasTouch: true };

let server;
let url;

// web/serve.py on a free port, as `make web-run` serves the site.
async function serve(dir) {
  const child = spawn('python3', [join(ROOT, 'web/serve.py'), dir, '--port', '0'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const lines = createInterface({ input: child.stdout });
  const first = await new Promise((resolveLine, reject) => {
    lines.once('line', resolveLine);
    child.once('exit', (code) => reject(new Error(`serve.py exited with ${code}`)));
  });
  return { child, url: first.match(/http:\/\/\S+/)[0] };
}

// Each browser with WebGL 2 turned off, for the page's notice without it.
const NO_WEBGL2 = { chromium: { args: ['--disable-webgl2'] }, firefox: { prefs: { 'webgl.enable-webgl2': false } } };

async function launch(name, options = {}) {
  const browser = await launchBrowser(name, { ...options, viewport: VIEWPORT });
  return { browser, close: () => browser.close() };
}

// The echo's page, loaded and drawn once, with what it reports collected.
async function openEcho(browser, options = {}) {
  const page = await browser.newPage();
  if (options.viewport) await page.setViewport(options.viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('request', (request) => {
    // Firefox reports the page's inline (data:) icon as a request; it goes nowhere.
    const address = request.url();
    if (!address.startsWith(url) && !address.startsWith('data:')) problems.push(`request to another origin: ${address}`);
  });
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.violatedDirective));
  });
  await page.goto(url, { waitUntil: 'load' });
  if (options.noWait) return { page, problems };
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 20000 });
  // The canvas's top-left in the viewport, found again before each action
  // (moving the focus, as Tab does, may scroll the page).
  const findOrigin = () => page.$eval('#canvas', (canvas) => {
    const r = canvas.getBoundingClientRect();
    return { x: r.left + canvas.clientLeft, y: r.top + canvas.clientTop };
  });
  let origin = await findOrigin();
  const echo = {
    page,
    problems,
    lines: async () => (await page.$eval('#console', (e) => e.textContent)).split('\n').slice(0, -1),
    // Lines printed by `action`, once the page has drawn what it asked for.
    async during(action) {
      const before = (await echo.lines()).length;
      origin = await findOrigin();
      await action(page.keyboard, page.mouse, echo);
      await echo.settle();
      return (await echo.lines()).slice(before);
    },
    settle: () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))),
    at: (x, y) => [origin.x + x, origin.y + y], // window pixels to page pixels
    move: (x, y) => page.mouse.move(origin.x + x, origin.y + y),
    data: () => page.evaluate(() => ({ ...document.documentElement.dataset })),
  };
  return echo;
}

async function chord(keyboard, modifiers, code) {
  for (const m of modifiers) await keyboard.down(m);
  await keyboard.press(code);
  for (const m of [...modifiers].reverse()) await keyboard.up(m);
}

before(async () => {
  ({ child: server, url } = await serve(SITE));
});

after(() => {
  server?.kill();
});

forEachBrowser('the GLUT layer', (browserName) => {
  let browsed;
  let echo;

  before(async () => {
    browsed = await launch(browserName);
    echo = await openEcho(browsed.browser);
  });

  after(async () => {
    await browsed?.close();
  });

  test(`${browserName}: start-up: the window, a pipe in the C locale, every byte as ISO-8859-1, then reshape and one frame`, async () => {
    const lines = await echo.lines();
    const [isatty, codeset] = lines[0].match(/^isatty (\d) codeset (\S+)$/).slice(1);
    assert.equal(isatty, '0', 'stdout must not be a terminal');
    assert.notEqual(codeset, 'UTF-8');
    let bytes = '';
    for (let c = 1; c < 256; c++) if (c !== 10) bytes += String.fromCharCode(c);
    assert.equal(lines[1], bytes);
    assert.equal(lines[2], 'reshape 640 480');
    assert.equal(await echo.page.title(), 'GLUT echo \u00e9');
    const data = await echo.data();
    assert.equal(data.frames, '1');
    const canvas = await echo.page.$eval('#canvas', (c) => [c.width, c.height, c.clientWidth, c.clientHeight]);
    assert.deepEqual(canvas, [640, 480, 640, 480]);
    assert.equal(await echo.page.evaluate(() => document.activeElement.id), 'canvas', 'focused on load');
  });

  // Keys as freeglut reports them on X: characters as the bytes X's
  // XLookupString gives (control characters with Ctrl), everything else as
  // GLUT special keys, and the modifiers held before the event, so a
  // modifier key's own press does not count it and its release does.
  const KEY_CASES = [
    ['a letter', (k) => k.press('KeyA'), ['key 97 mods 0']],
    ['Shift+letter', (k) => chord(k, ['Shift'], 'KeyA'),
      ['special 112 mods 0', 'key 65 mods 1', 'specialup 112 mods 1']],
    ['right Shift', (k) => k.press('ShiftRight'), ['special 113 mods 0', 'specialup 113 mods 1']],
    ['Ctrl+letter is a control character', (k) => chord(k, ['Control'], 'KeyA'),
      ['special 114 mods 0', 'key 1 mods 2', 'specialup 114 mods 2']],
    ['Ctrl+Shift+letter', (k) => chord(k, ['Control', 'Shift'], 'KeyZ'),
      ['special 114 mods 0', 'special 112 mods 2', 'key 26 mods 3', 'specialup 112 mods 3', 'specialup 114 mods 2']],
    ['Alt+letter is the letter', (k) => chord(k, ['Alt'], 'KeyX'),
      ['special 116 mods 0', 'key 120 mods 4', 'specialup 116 mods 4']],
    // (Ctrl+3 and Ctrl+[ give 27, Escape, which would end the echo.) The
    // space bar is puppeteer's ' ' in every browser: Firefox has no 'Space'.
    ['Ctrl with digits, punctuation and space', async (k) => {
      await k.down('Control');
      for (const code of ['Digit2', 'Digit4', 'Digit7', 'Digit8', 'Slash', 'BracketRight', ' ']) await k.press(code);
      await k.up('Control');
    }, ['special 114 mods 0', 'key 0 mods 2', 'key 28 mods 2', 'key 31 mods 2', 'key 127 mods 2', 'key 31 mods 2',
      'key 29 mods 2', 'key 0 mods 2', 'specialup 114 mods 2']],
    ['keys that give a byte', async (k) => {
      for (const code of ['Enter', 'Backspace', 'Delete', ' ', 'Comma']) await k.press(code);
    }, ['key 13 mods 0', 'key 8 mods 0', 'key 127 mods 0', 'key 32 mods 0', 'key 44 mods 0']],
    ['arrows, paging, editing and function keys', async (k) => {
      for (const code of ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End',
        'Insert', 'F1', 'F2']) await k.press(code);
    }, [100, 101, 102, 103, 104, 105, 106, 107, 108, 1, 2].flatMap((n) => [`special ${n} mods 0`, `specialup ${n} mods 0`])],
    ['Shift+arrow', (k) => chord(k, ['Shift'], 'ArrowUp'),
      ['special 112 mods 0', 'special 101 mods 1', 'specialup 101 mods 1', 'specialup 112 mods 1']],
    ['a held arrow repeats as X does: a release and a press each time', async (k) => {
      await k.down('ArrowDown');
      await k.down('ArrowDown'); // the browser's repeat
      await k.up('ArrowDown');
    }, ['special 103 mods 0', 'specialup 103 mods 0', 'special 103 mods 0', 'specialup 103 mods 0']],
    ['Ctrl+arrow', (k) => chord(k, ['Control'], 'ArrowLeft'),
      ['special 114 mods 0', 'special 100 mods 2', 'specialup 100 mods 2', 'specialup 114 mods 2']],
  ];

  for (const [name, action, expected] of KEY_CASES) {
    test(`${browserName}: keys: ${name}`, async () => {
      await echo.page.focus('#canvas');
      assert.deepEqual(await echo.during(action), expected);
    });
  }

  test(`${browserName}: keys: Tab reaches the program and still moves the focus on`, async () => {
    await echo.page.focus('#canvas');
    assert.deepEqual(await echo.during((k) => k.press('Tab')), ['key 9 mods 0']);
    assert.notEqual(await echo.page.evaluate(() => document.activeElement.id), 'canvas');
    // The next stop (the page's first button) may lie below the fold: bring
    // the canvas back into view for the pointer tests.
    await echo.page.evaluate(() => window.scrollTo(0, 0));
  });

  // Pointer input: window pixels from the canvas's top-left, a motion call
  // for every new position the pointer took (sent faster than frames, so
  // the browser merges them into one event per frame), each with the new
  // position, none for a move to the same pixel; presses and releases at the
  // pointer's position, also outside the canvas while a button is held.
  const MOUSE_CASES = [
    // Chromium alone: only its raw DevTools dispatch sends motions without
    // waiting for each, so that they arrive merged (WebDriver BiDi never
    // merges them); the next case drags in every browser.
    ['a drag: each new position once, in order, also when many arrive within one frame', async (k, m, e) => {
      await e.move(100, 100);
      await m.down();
      // Sent at once, not one by one: the browser merges them into one event.
      const cdp = await e.page.createCDPSession();
      await Promise.all([[110, 105], [120, 110], [120, 110], [131, 117], [140, 117]].map(([x, y]) => {
        const [px, py] = e.at(x, y);
        return cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: px, y: py, button: 'left', buttons: 1 });
      }));
      await cdp.detach();
      await m.move(...e.at(140, 117)); // keeps puppeteer's idea of the pointer in step
      await m.up();
    }, ['mouse 0 0 100 100 mods 0', 'motion 110 105', 'motion 120 110', 'motion 131 117', 'motion 140 117',
      'mouse 0 1 140 117 mods 0'], ['chromium']],
    ['a drag, one move at a time', async (k, m, e) => {
      await e.move(300, 300);
      await m.down();
      for (const [x, y] of [[301, 300], [301, 302], [290, 280]]) await e.move(x, y);
      await m.up();
    }, ['mouse 0 0 300 300 mods 0', 'motion 301 300', 'motion 301 302', 'motion 290 280', 'mouse 0 1 290 280 mods 0']],
    ['a drag that leaves the canvas and is released outside it', async (k, m, e) => {
      await e.move(600, 400);
      await m.down();
      await e.move(700, 500);
      await e.move(-15, 520);
      await m.up();
      await e.move(300, 300); // no button held: no motion
    }, ['mouse 0 0 600 400 mods 0', 'motion 700 500', 'motion -15 520', 'mouse 0 1 -15 520 mods 0']],
    ['other buttons, and a right press during a left drag', async (k, m, e) => {
      await e.move(50, 60);
      await m.down({ button: 'middle' });
      await m.up({ button: 'middle' });
      await m.down();
      await m.down({ button: 'right' });
      await e.move(55, 61);
      await m.up({ button: 'right' });
      await m.up();
    }, ['mouse 1 0 50 60 mods 0', 'mouse 1 1 50 60 mods 0', 'mouse 0 0 50 60 mods 0', 'mouse 2 0 50 60 mods 0',
      'motion 55 61', 'mouse 2 1 55 61 mods 0', 'mouse 0 1 55 61 mods 0']],
    ['modifiers held at a press and a release', async (k, m, e) => {
      await e.move(200, 100);
      await k.down('Shift');
      await m.down();
      await k.down('Control');
      await m.up();
      await k.up('Control');
      await k.up('Shift');
    }, ['special 112 mods 0', 'mouse 0 0 200 100 mods 1', 'special 114 mods 1', 'mouse 0 1 200 100 mods 3',
      'specialup 114 mods 3', 'specialup 112 mods 1']],
    ['the wheel as buttons 3 (up) and 4 (down)', async (k, m, e) => {
      await e.move(320, 240);
      await m.wheel({ deltaY: -100 });
      await m.wheel({ deltaY: 100 });
    }, ['mouse 3 0 320 240 mods 0', 'mouse 3 1 320 240 mods 0', 'mouse 4 0 320 240 mods 0', 'mouse 4 1 320 240 mods 0']],
    ['a one-finger touch drag is a left drag', async (k, m, e) => {
      const touch = e.page.touchscreen;
      await touch.touchStart(...e.at(200, 200));
      await touch.touchMove(...e.at(220, 210));
      await touch.touchMove(...e.at(240, 230));
      await touch.touchEnd();
    }, ['mouse 0 0 200 200 mods 0', 'motion 220 210', 'motion 240 230', 'mouse 0 1 240 230 mods 0']],
  ];

  for (const [name, action, expected, only = BROWSERS] of MOUSE_CASES) {
    if (!only.includes(browserName)) continue;
    test(`${browserName}: pointer: ${name}`, async () => {
      assert.deepEqual(await echo.during(action), expected);
    });
  }

  test(`${browserName}: console: after more lines than it shows, the newest line is in view`, async () => {
    const [top, height, full] = await echo.page.$eval('#console', (e) => [e.scrollTop, e.clientHeight, e.scrollHeight]);
    assert.ok(full > 2 * height, `only ${full} px of output`);
    assert.ok(top + height >= full - 1, `scrolled to ${top} of ${full - height}`);
  });

  test(`${browserName}: page: no context menu over the canvas, focus back on a click`, async () => {
    const { page } = echo;
    await page.evaluate(() => {
      window.menus = [];
      window.addEventListener('contextmenu', (e) => window.menus.push(e.defaultPrevented));
    });
    await page.click('#console-title');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'canvas');
    await echo.during(async (k, m) => {
      await echo.move(10, 10);
      await m.down({ button: 'right' });
      await m.up({ button: 'right' });
      await m.down();
      await m.up();
    });
    assert.deepEqual(await page.evaluate(() => window.menus), [true]);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  });

  test(`${browserName}: frames: redraws requested together make one frame; nothing is drawn while idle`, async () => {
    const before = Number((await echo.data()).frames);
    await echo.page.focus('#canvas');
    await echo.during((k) => k.press('KeyR')); // three glutPostRedisplay calls
    assert.equal(Number((await echo.data()).frames), before + 1);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(Number((await echo.data()).frames), before + 1);
    const counts = await echo.page.evaluate(() => {
      const seen = [];
      const html = document.documentElement;
      new MutationObserver(() => seen.push(Number(html.dataset.frames))).observe(html, {
        attributes: true,
        attributeFilter: ['data-frames'],
      });
      return new Promise((r) => setTimeout(() => r(seen), 300));
    });
    assert.deepEqual(counts, []);
  });

  test(`${browserName}: page: the canvas keeps the focus and the page never scrolls for arrows, space and paging`, async () => {
    const page = await browsed.browser.newPage();
    try {
      await page.setViewport({ width: 800, height: 400 }); // the page is taller than this
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1');
      assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight));
      for (const code of [' ', 'ArrowDown', 'PageDown', 'End', 'ArrowRight']) await page.keyboard.press(code);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, document.activeElement.id]), [0, 0, 'canvas']);
    } finally {
      await page.close();
    }
  });

  // The page's on-screen buttons (web/page/buttons.js) enter through the
  // session's key, shift and drag: the callbacks and values must be those of
  // the real keys and of a real drag.
  test(`${browserName}: page: the on-screen keys, Shift toggle and drags give the callbacks real input gives`, async () => {
    const { page } = echo;
    const tap = async (name) => {
      const button = await page.$(`::-p-aria([name=${JSON.stringify(name)}][role="button"])`);
      await button.tap(); // scrolled into view first
      await button.dispose();
    };
    try {
      await page.focus('#canvas');
      const shiftedKeys = ['special 112 mods 0', 'special 101 mods 1', 'specialup 101 mods 1', 'key 87 mods 1', 'specialup 112 mods 1'];
      assert.deepEqual(await echo.during(async (k) => {
        await k.down('Shift');
        await k.press('ArrowUp');
        await k.press('KeyW');
        await k.up('Shift');
      }), shiftedKeys, 'the real keys');
      assert.deepEqual(await echo.during(async () => {
        for (const name of ['Shift', 'Up', 'W', 'Shift']) await tap(name);
      }), shiftedKeys, 'the buttons');
      // A real Shift pressed and let go while the toggle holds Shift: still
      // shifted throughout, as with the other Shift key held on X.
      assert.deepEqual(await echo.during(async (k) => {
        await tap('Shift');
        await page.focus('#canvas');
        await k.down('Shift');
        await k.up('Shift');
        await tap('Shift');
      }), ['special 112 mods 0', 'special 112 mods 1', 'specialup 112 mods 1', 'specialup 112 mods 1']);
      assert.deepEqual(await echo.during(async () => {
        await tap('Zoom in');
        await page.waitForFunction(() => document.getElementById('console').textContent.endsWith('mouse 0 1 320 192 mods 1\n'));
      }), [
        'mouse 0 0 320 240 mods 1',
        'motion 320 232', 'motion 320 224', 'motion 320 216', 'motion 320 208', 'motion 320 200', 'motion 320 192',
        'mouse 0 1 320 192 mods 1',
      ]);
    } finally {
      await page.evaluate(() => window.scrollTo(0, 0));
    }
  });

  test(`${browserName}: exit: Escape mid-drag ends with status 0, stops input and drawing, and says how to start again`, async () => {
    const ending = await openEcho(browsed.browser);
    try {
      const lines = await ending.during(async (k, m) => {
        await ending.move(100, 100);
        await m.down();
        await ending.move(150, 120);
        await k.press('Escape');
        await ending.move(200, 200);
        await m.up();
        await k.press('KeyA');
      });
      assert.deepEqual(lines, ['mouse 0 0 100 100 mods 0', 'motion 150 120', 'key 27 mods 0']);
      const data = await ending.data();
      assert.equal(data.exitStatus, '0');
      const frames = data.frames;
      await ending.settle();
      assert.equal((await ending.data()).frames, frames);
      const notice = await ending.page.$eval('#notice', (e) => (e.hidden ? '' : e.textContent));
      assert.match(notice, /ended/);
      assert.match(notice, /[Rr]eload/);
      assert.deepEqual(ending.problems, []);
    } finally {
      await ending.page.close();
    }
  });

  test(`${browserName}: exit: the status the program passes to exit() reaches the page`, async () => {
    const ending = await openEcho(browsed.browser);
    try {
      await ending.page.focus('#canvas');
      await ending.during((k) => chord(k, ['Shift'], 'KeyQ'));
      assert.equal((await ending.data()).exitStatus, '3');
    } finally {
      await ending.page.close();
    }
  });

  test(`${browserName}: page: no error, nothing from another origin, no policy violation`, async () => {
    assert.deepEqual(echo.problems, []);
    assert.deepEqual(await echo.page.evaluate(() => window.violations), []);
    const policy = await echo.page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
    assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'/);
    assert.doesNotMatch(policy, /'unsafe-eval'|'unsafe-inline'/);
  });

  test(`${browserName}: page: a lost WebGL context is said on the page`, async () => {
    const losing = await openEcho(browsed.browser);
    try {
      const state = await losing.page.evaluate(async () => {
        const canvas = document.getElementById('canvas');
        const lost = new Promise((r) => canvas.addEventListener('webglcontextlost', r, { once: true }));
        canvas.getContext('webgl2').getExtension('WEBGL_lose_context').loseContext();
        await lost;
        const notice = document.getElementById('notice');
        return { error: document.documentElement.dataset.error, notice: notice.hidden ? '' : notice.textContent };
      });
      assert.equal(state.error, 'context-lost');
      assert.match(state.notice, /WebGL context/);
      assert.match(state.notice, /[Rr]eload/);
    } finally {
      await losing.page.close();
    }
  });

  test(`${browserName}: page: without WebGL 2 it says so instead of showing a blank canvas`, async () => {
    const bare = await launch(browserName, NO_WEBGL2[browserName]);
    try {
      const { page } = await openEcho(bare.browser, { noWait: true });
      await page.waitForFunction(() => document.documentElement.dataset.error !== undefined, { timeout: 20000 });
      const state = await page.evaluate(() => ({
        error: document.documentElement.dataset.error,
        ready: document.documentElement.dataset.ready,
        canvasShown: !document.getElementById('canvas').hidden,
        notice: document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent,
      }));
      assert.equal(state.error, 'no-webgl2');
      assert.equal(state.ready, undefined);
      assert.equal(state.canvasShown, false);
      assert.match(state.notice, /WebGL 2/);
    } finally {
      await bare.close();
    }
  });
});
