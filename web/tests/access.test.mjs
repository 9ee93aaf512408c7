// The page for keyboard, screen reader and every screen: axe-core (the
// accessibility rules engine, web/node_modules) on a phone and a desktop at
// the first frame, with twelve dumps on the console and after Escape; the
// console's and the canvas's names and descriptions as the browser's
// accessibility tree gives them; the French lines marked as French; Tab
// through every control with the focus shown; touch-sized targets; the
// user's dark mode and font size; and Start again after Escape.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, VIEWPORT, ViewerPage } from './support/browser.mjs';
import { pressButton, sameImage, waitForDumps, waitForLines } from './support/controls.mjs';
import { ROOT, SITE_DIR } from './support/paths.mjs';
import { forEachBrowser } from './support/served.mjs';
import { serveSite } from './support/server.mjs';

const AXE = join(ROOT, 'web', 'node_modules', 'axe-core', 'axe.min.js');

const VIEWPORTS = {
  phone: { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  desktop: { ...VIEWPORT, height: 1300 },
};
// Firefox's preferences for what DevTools emulates per page in Chromium,
// set for the whole browser: on the phone a touch screen's pointer (its
// capability bits: 1 coarse, 2 fine, 4 hover), for (pointer: coarse); for
// the user's settings test, dark mode and a 24 px default font.
const FIREFOX_PREFS = {
  phone: { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 },
  desktop: {},
  'dark and large': { 'layout.css.prefers-color-scheme.content-override': 0, 'font.size.variable.x-western': 24 },
};

// Every on-screen button, by its accessible name.
const BUTTONS = [
  'Up', 'Down', 'Left', 'Right', 'Shift', 't', 'v', 'f', 'g', 'i', ',', 'j', 'k', 'W', 'S', 'm', 'Escape',
  'Turn left', 'Turn right', 'Turn up', 'Turn down', 'Zoom in', 'Zoom out',
];

const RELEASED = 'Bouton gauche rel\xe2ch\xe9';
const FRENCH_LINES = [
  'Fl\xe8che haut enfonc\xe9e', 'Fl\xe8che haut rel\xe2ch\xe9e', RELEASED,
  'Shift-Bouton gauche enfonc\xe9', 'Shift-Bouton gauche rel\xe2ch\xe9',
];

// The violations axe-core finds on the page as it is: [{id, impact, nodes}].
// Its source goes in through the driver (DevTools or WebDriver BiDi),
// outside the page's script policy, which stays as it is.
async function axeViolations(page, source) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(source);
  return page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ['violations'] });
    return results.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) }));
  });
}

// The accessibility tree's node for the element `selector`.
async function axNode(page, selector) {
  const element = await page.$(selector);
  try {
    return await page.accessibility.snapshot({ root: element, interestingOnly: false });
  } finally {
    await element.dispose();
  }
}

forEachBrowser('the page for everybody', (browserName) => {
  let site;
  let axe;
  const browsers = {};

  before(async () => {
    site = await serveSite(SITE_DIR);
    axe = await readFile(AXE, 'utf8');
    for (const [name, viewport] of Object.entries(VIEWPORTS)) {
      browsers[name] = await launchBrowser(browserName, { viewport, prefs: FIREFOX_PREFS[name] });
    }
  });

  after(async () => {
    for (const browser of Object.values(browsers)) await browser.close();
    await site?.close();
  });

  const open = (name = 'desktop') => ViewerPage.open(browsers[name], site.url);

  for (const name of Object.keys(VIEWPORTS)) {
    test(`${browserName}: axe-core finds nothing on the ${name}: first frame, twelve dumps, after Escape`, { timeout: 90000 }, async (t) => {
      const viewer = await open(name);
      const { page } = viewer;
      try {
        const states = {};
        states['first frame'] = await axeViolations(page, axe);
        for (let i = 0; i < 11; i++) await viewer.key('m');
        await waitForDumps(page, 12);
        states['twelve dumps'] = await axeViolations(page, axe);
        await viewer.key('Escape');
        await viewer.waitExit();
        states['after Escape'] = await axeViolations(page, axe);
        for (const [state, violations] of Object.entries(states)) {
          t.diagnostic(`${name}, ${state}: ${violations.length} violations ${JSON.stringify(violations)}`);
        }
        assert.deepEqual(states, { 'first frame': [], 'twelve dumps': [], 'after Escape': [] });
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });
  }

  test(`${browserName}: the console is a log named Console, focusable once it scrolls, its French lines in French`, { timeout: 60000 }, async () => {
    const viewer = await open();
    const { page } = viewer;
    try {
      // The accessibility tree comes from Chromium's DevTools alone.
      if (browserName === 'chromium') {
        const node = await axNode(page, '#console');
        assert.equal(node.role, 'log');
        assert.equal(node.name, 'Console');
      }
      assert.equal(await page.$eval('#console', (c) => c.getAttribute('tabindex')), null, 'one dump does not scroll');

      await viewer.key('Up');
      await pressButton(page, 'Turn left', 'click');
      await waitForLines(page, RELEASED, 1);
      await pressButton(page, 'Zoom in', 'click');
      await waitForLines(page, 'Shift-Bouton gauche rel\xe2ch\xe9', 1);
      const { french, others, text } = await page.$eval('#console', (c) => ({
        french: [...c.querySelectorAll('[lang]')].map((e) => [e.lang, e.textContent]),
        others: c.textContent.split('\n'),
        text: c.textContent,
      }));
      assert.deepEqual(french, FRENCH_LINES.map((l) => ['fr', l]));
      // Every other line is numbers: the dump, the translation.
      const rest = others.filter((l) => !FRENCH_LINES.includes(l));
      assert.ok(rest.every((l) => /^[-0-9.()\t xyz=,e+]*$/.test(l)), JSON.stringify(rest));
      assert.match(text, /^1\(0\)/);

      for (let i = 0; i < 11; i++) await viewer.key('m');
      await waitForDumps(page, 12);
      assert.equal(await page.$eval('#console', (c) => c.getAttribute('tabindex')), '0', 'twelve dumps scroll');
    } finally {
      await viewer.close();
    }
  });

  // Chromium alone: puppeteer reads the accessibility tree over DevTools,
  // which Firefox does not speak.
  if (browserName === 'chromium') test(`${browserName}: the canvas says what it is and how to use it`, async () => {
    const viewer = await open();
    try {
      const node = await axNode(viewer.page, '#canvas');
      assert.equal(node.role, 'application');
      assert.equal(node.name, '3D view');
      assert.match(node.description ?? '', /[Dd]rag .*turn the scene/);
      assert.match(node.description, /zoom/);
      assert.match(node.description, /keys/);
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: Tab reaches every button, the canvas and the console, each with its focus shown`, { timeout: 60000 }, async () => {
    const viewer = await open();
    const { page } = viewer;
    try {
      for (let i = 0; i < 11; i++) await viewer.key('m');
      await waitForDumps(page, 12);
      await page.focus('#canvas');
      const reached = [];
      for (let i = 0; i < 40; i++) {
        const focused = await page.evaluate(() => {
          const e = document.activeElement;
          const style = getComputedStyle(e);
          if (e === document.body) return { what: 'the end' }; // past the last control
          return {
            what: ['canvas', 'console', 'history-slider'].includes(e.id) ? `#${e.id}` : e.textContent,
            outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
          };
        });
        if (focused.what === 'the end' || (i > 0 && focused.what === '#canvas')) break;
        assert.ok(focused.outline, `the focus on ${focused.what} is shown`);
        reached.push(focused.what);
        await page.keyboard.press('Tab');
      }
      // Redo has nothing to redo yet, and is skipped.
      const history = ['Undo', '#history-slider', 'Copy link', 'Save script'];
      for (const name of [...BUTTONS, ...history, '#canvas', '#console']) assert.ok(reached.includes(name), `Tab reaches ${name}`);
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: buttons are at least 44x44 CSS px on a touch screen, 24x24 with a mouse`, async () => {
    for (const [name, least] of [['phone', 44], ['desktop', 24]]) {
      const viewer = await open(name);
      try {
        const sizes = await viewer.page.$$eval('#buttons button', (buttons) =>
          buttons.map((b) => [b.textContent, b.getBoundingClientRect().width, b.getBoundingClientRect().height]),
        );
        assert.deepEqual(sizes.map(([n]) => n).sort(), [...BUTTONS].sort());
        // The history's controls too: Undo, Redo, the slider, Copy link, Save script.
        const history = await viewer.page.$$eval('#history button, #history input', (controls) =>
          controls.map((c) => [c.textContent || c.getAttribute('aria-label'), c.getBoundingClientRect().width,
            c.getBoundingClientRect().height]),
        );
        assert.equal(history.length, 5);
        const small = [...sizes, ...history].filter(([, w, h]) => w < least || h < least);
        assert.deepEqual(small, [], `${name}: targets under ${least} px`);
      } finally {
        await viewer.close();
      }
    }
  });

  test(`${browserName}: dark mode and a larger default font change the page, not the window`, { timeout: 60000 }, async () => {
    const light = await open();
    let lightFrame;
    let lightPaper;
    try {
      lightFrame = await light.capture();
      lightPaper = await light.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    } finally {
      await light.close();
    }

    // In Chromium a page opened the way the players open it, then set dark
    // and large over DevTools; Firefox takes both as preferences, in a
    // browser started with them.
    let darkBrowser = null;
    let dark;
    if (browserName === 'chromium') {
      dark = await open();
      await dark.page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
      const cdp = await dark.page.createCDPSession();
      await cdp.send('Page.enable');
      await cdp.send('Page.setFontSizes', { fontSizes: { standard: 24 } });
    } else {
      darkBrowser = await launchBrowser(browserName, { viewport: VIEWPORTS.desktop, prefs: FIREFOX_PREFS['dark and large'] });
      dark = await ViewerPage.open(darkBrowser, site.url);
    }
    try {
      const style = await dark.page.evaluate(() => ({
        paper: getComputedStyle(document.body).backgroundColor,
        ink: getComputedStyle(document.body).color,
        font: getComputedStyle(document.body).fontSize,
        console: getComputedStyle(document.getElementById('console')).fontSize,
      }));
      assert.notEqual(style.paper, lightPaper, 'the page follows dark mode');
      const luminance = (rgb) => rgb.match(/\d+/g).slice(0, 3).reduce((a, b) => a + Number(b), 0);
      assert.ok(luminance(style.paper) < luminance(style.ink), `dark paper ${style.paper} under light ink ${style.ink}`);
      assert.equal(style.font, '22.5px', 'the body text at 15/16 of the default size');
      assert.equal(style.console, '18px', 'the console at 12/16 of it');
      // The window's pixels stay as they were, at the window's size (the
      // larger font took room from the view).
      await dark.fitWindow();
      assert.ok(sameImage(await dark.capture(), lightFrame), 'the first frame in dark mode');
      assert.deepEqual(await axeViolations(dark.page, axe), [], 'axe-core in dark mode, large font');
    } finally {
      await dark.close();
      await darkBrowser?.close();
    }
  });

  test(`${browserName}: Start again after Escape: a fresh start-up, without a reload, and again`, { timeout: 90000 }, async () => {
    const fresh = await open();
    let startConsole;
    let startFrame;
    try {
      startConsole = await fresh.consoleText();
      startFrame = await fresh.capture();
    } finally {
      await fresh.close();
    }

    const viewer = await open();
    const { page } = viewer;
    try {
      await page.evaluate(() => {
        window.notReloaded = true;
      });
      for (const key of ['Up', 't', 'W', 'm']) await viewer.key(key);
      await pressButton(page, 'Shift', 'click');
      await pressButton(page, 'Escape', 'click');
      await viewer.waitExit();

      for (const how of ['keyboard', 'tap']) {
        // Nothing works but Start again, which has the focus.
        assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Start again');
        if (how === 'keyboard') await page.keyboard.press('Enter');
        else await pressButton(page, 'Start again', 'tap');
        await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 20000 });
        const state = await page.evaluate(() => ({
          exit: document.documentElement.dataset.exitStatus ?? null,
          notReloaded: window.notReloaded,
          notice: document.getElementById('notice').hidden,
          focus: document.activeElement.id,
          shift: document.querySelector('#buttons button[aria-pressed]').getAttribute('aria-pressed'),
        }));
        assert.deepEqual(state, { exit: null, notReloaded: true, notice: true, focus: 'canvas', shift: 'false' });
        assert.equal(await viewer.consoleText(), startConsole, `${how}: the start-up dump alone`);
        assert.ok(sameImage(await viewer.capture(), startFrame), `${how}: the start-up frame`);

        // The new run takes keys, buttons and drags, and ends again.
        await viewer.key('m');
        await pressButton(page, 'Turn left', how === 'tap' ? 'tap' : 'click');
        await waitForLines(page, RELEASED, 1);
        await waitForDumps(page, 2);
        await viewer.key('Escape');
        await viewer.waitExit();
        assert.equal(await page.evaluate(() => document.documentElement.dataset.exitStatus), '0');
      }
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });
});
