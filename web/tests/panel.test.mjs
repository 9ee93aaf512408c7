// The page's live state panel (<section id="state">) in each headless browser
// with real input events, against the desktop build: after each step of a
// script the modelview cells equal the dump `m` prints next (on the desktop
// and on the page), the marks are exactly the numbers that changed, the
// composition count follows the drag and wraps at 98, the objects' tables
// equal the matrices the viewer's own key handler makes natively
// (tools/object_keys.cpp), the last operation names its frame and side of
// the product, the panel is readable (headers, live region, contrast, the
// points of a column lined up), and an idle page costs no frame and no
// panel update.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { TRACKBALL_DRAG } from './cases.mjs';
import { ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { BUILD_DIR, WORK_DIR } from './support/paths.mjs';
import { dragLines, line } from './support/script.mjs';
import { forEachBrowser, servedSite } from './support/served.mjs';

const run = promisify(execFile);
const OBJECT_KEYS = join(BUILD_DIR, 'tools', 'object-keys');
const MINUS = '\u2212';

// The 16 element texts of each dump in `text` ("v(k)\t\t" x 16), by k.
function dumps(text) {
  const found = [];
  for (const block of text.split('\n\n')) {
    const elements = [...block.matchAll(/(\S+)\((\d+)\)\t\t/g)];
    if (elements.length !== 16) continue;
    elements.forEach(([, , k], i) => assert.equal(Number(k), i, 'dump indices in order'));
    found.push(elements.map(([, value]) => value));
  }
  return found;
}

// Everything the panel shows, by element index where there is one.
function readPanel(page) {
  return page.evaluate(() => {
    const matrix = (id) => {
      const cells = [...document.querySelectorAll(`#${id} td[data-element]`)];
      const texts = [];
      const changed = [];
      for (const cell of cells) {
        const k = Number(cell.dataset.element);
        texts[k] = cell.textContent;
        if (cell.hasAttribute('data-changed')) changed.push(k);
      }
      return { texts, changed: changed.sort((a, b) => a - b) };
    };
    const value = (name) => document.querySelector(`#state [data-value="${name}"]`).textContent;
    return {
      modelview: matrix('modelview'),
      square: matrix('square'),
      triangle: matrix('triangle'),
      quaternion: ['w', 'x', 'y', 'z'].map(value),
      angle: value('angle'),
      axis: ['axis-x', 'axis-y', 'axis-z'].map(value),
      compositions: document.getElementById('trackball').dataset.compositions,
      compositionsText: value('compositions'),
      fov: value('fov'),
      zoom: value('zoom'),
      operation: document.getElementById('operation').textContent,
      updates: Number(document.getElementById('state').dataset.updates),
    };
  });
}

// From here on, a snapshot of every number of the panel and its mark after
// each frame (this listener runs after the panel's own), and a count of the
// live region's changes.
function recordFrames(page) {
  return page.evaluate(() => {
    window.__panel = { frames: [], announcements: 0 };
    const holders = [...document.querySelectorAll('#state td[data-element], #state [data-value]')];
    const snapshot = () => ({
      frame: Number(document.documentElement.dataset.frames),
      texts: holders.map((h) => h.textContent),
      marked: holders.map((h) => h.hasAttribute('data-changed')),
      compositions: document.getElementById('trackball').dataset.compositions,
      updates: Number(document.getElementById('state').dataset.updates),
    });
    window.__panel.frames.push(snapshot());
    // After every frame, once the page's own frame handlers have run.
    new MutationObserver(() => window.__panel.frames.push(snapshot()))
      .observe(document.documentElement, { attributes: true, attributeFilter: ['data-frames'] });
    new MutationObserver((records) => {
      window.__panel.announcements += records.length;
    }).observe(document.getElementById('operation'), { childList: true, characterData: true, subtree: true });
  });
}

const recorded = (page) => page.evaluate(() => window.__panel);

// The marks after every frame are the numbers whose text that frame changed;
// a frame that changed nothing leaves marks and update count alone.
function checkMarks(frames) {
  for (let i = 1; i < frames.length; i++) {
    const [before, now] = [frames[i - 1], frames[i]];
    const changed = now.texts.map((text, j) => text !== before.texts[j]);
    if (changed.some(Boolean)) {
      assert.deepEqual(now.marked, changed, `frame ${now.frame}: marks are the numbers that changed`);
      assert.equal(now.updates, before.updates + 1, `frame ${now.frame}: one update`);
    } else {
      assert.deepEqual(now.marked, before.marked, `frame ${now.frame}: nothing changed, marks kept`);
      assert.equal(now.updates, before.updates, `frame ${now.frame}: nothing changed, no update`);
    }
  }
}

// The viewer's rotation matrix of a quaternion (x, y, z, w), rotation part
// only, column-major as GL holds it (src/trackball/rotation.cpp's formula).
function rotationOf([w, x, y, z]) {
  return [
    1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (z * x + y * w),
    2 * (x * y + z * w), 1 - 2 * (z * z + x * x), 2 * (y * z - x * w),
    2 * (z * x - y * w), 2 * (y * z + x * w), 1 - 2 * (y * y + x * x),
  ];
}

// The rotation by `degrees` about the unit `axis`, column-major.
function axisAngle([x, y, z], degrees) {
  const a = (degrees * Math.PI) / 180;
  const c = Math.cos(a);
  const s = Math.sin(a);
  const t = 1 - c;
  return [
    t * x * x + c, t * x * y + s * z, t * x * z - s * y,
    t * x * y - s * z, t * y * y + c, t * y * z + s * x,
    t * x * z + s * y, t * y * z - s * x, t * z * z + c,
  ];
}

const ROTATION_ELEMENTS = [0, 1, 2, 4, 5, 6, 8, 9, 10];

function assertRotationClose(actual, expected, tolerance, message) {
  ROTATION_ELEMENTS.forEach((k, i) => {
    assert.ok(Math.abs(actual[i] - expected[i]) <= tolerance,
      `${message}: element ${k} is ${actual[i]}, expected ${expected[i]}`);
  });
}

// What the panel's trackball says must be the turn the modelview shows: its
// rotation part is the viewer's matrix of the quaternion, which turns by
// the quaternion's angle about the opposite of its axis.
function checkTrackball(panel) {
  const modelview = ROTATION_ELEMENTS.map((k) => Number(panel.modelview.texts[k]));
  const q = panel.quaternion.map(Number);
  assertRotationClose(modelview, rotationOf(q), 2e-5, 'modelview against the quaternion');
  const axis = panel.axis.map(Number);
  assert.ok(Math.abs(Math.hypot(...axis) - 1) < 1e-5, `unit axis ${axis}`);
  assertRotationClose(modelview, axisAngle(axis.map((v) => -v), Number(panel.angle)), 2e-5,
    'modelview against the angle and axis');
}

// Steps of one script, each with the operation the panel must name after
// it; `m` is pressed after each step, on the desktop and on the page.
const EYE = 'a move in the eye\u2019s frame, multiplied on the left';
const SCENE = 'a move in the scene\u2019s frame, multiplied on the right';
const STEPS = [
  { lines: ['key Up'], operation: `Up: ${EYE}: working = T(0, 0, 1) \u00d7 working` },
  { lines: ['keydown Shift', 'key Up', 'keyup Shift'], operation: `Shift+Up: ${SCENE}: working = working \u00d7 T(0, 0, 1)` },
  { lines: ['key Left'], operation: `Left: ${EYE}: working = R_y(${MINUS}1\u00b0) \u00d7 working` },
  {
    lines: ['keydown Shift', 'key Right', 'keyup Shift'],
    operation: `Shift+Right: ${SCENE}: working = working \u00d7 R_y(1\u00b0)`,
  },
  {
    lines: dragLines(TRACKBALL_DRAG),
    operation: /^Left drag: the trackball: .*base view T\(0, \u22121, \u22128\).*: working = base view \u00d7 R\(quaternion\)$/,
    trackball: true,
  },
  // After a turn the two frames differ: Shift+Up adds the scene's own z
  // axis to the translation, Down takes 1 off its eye z.
  { lines: ['keydown Shift', 'key Up', 'keyup Shift'], operation: `Shift+Up: ${SCENE}: working = working \u00d7 T(0, 0, 1)` },
  { lines: ['key Down'], operation: `Down: ${EYE}: working = T(0, 0, ${MINUS}1) \u00d7 working` },
  { lines: ['keydown Shift', 'key Left', 'keyup Shift'], operation: `Shift+Left: ${SCENE}: working = working \u00d7 R_y(${MINUS}1\u00b0)` },
  // Ctrl with an arrow is the plain arrow; Shift+Ctrl too.
  { lines: ['keydown Ctrl', 'key Right', 'keyup Ctrl'], operation: `Ctrl+Right: ${EYE}: working = R_y(1\u00b0) \u00d7 working` },
  {
    lines: ['keydown Shift', 'keydown Ctrl', 'key Up', 'keyup Ctrl', 'keyup Shift'],
    operation: `Shift+Ctrl+Up: ${EYE}: working = T(0, 0, 1) \u00d7 working`,
  },
  // A drag rebuilds the view from the base view: the arrow moves are gone.
  { lines: dragLines(line([320, 240], [300, 200], 5)), operation: /^Left drag: /, trackball: true },
];

// Object keys, each with the object it moves and the product it names.
const OBJECT_STEPS = [
  ['g', 'square', 'R_y(5\u00b0)'], ['g', 'square', 'R_y(5\u00b0)'], ['t', 'square', 'T(0, 0, 1)'],
  ['j', 'triangle', `R_y(${MINUS}5\u00b0)`], [',', 'triangle', `T(0, 0, ${MINUS}1)`], ['f', 'square', `R_y(${MINUS}5\u00b0)`],
  ['v', 'square', `T(0, 0, ${MINUS}1)`], ['i', 'triangle', 'T(0, 0, 1)'], ['k', 'triangle', 'R_y(5\u00b0)'],
];

function checkOperation(panel, expected, where) {
  if (expected instanceof RegExp) assert.match(panel.operation, expected, where);
  else assert.equal(panel.operation, expected, where);
}

forEachBrowser('the state panel', (browserName) => {
  let site;
  let browser;

  servedSite(browserName, (served) => ({ site, browser } = served));

  test(`${browserName}: after each step the modelview is the next dump, marked where it changed, with its operation named`,
    { timeout: 180000 }, async () => {
      const script = [...STEPS.flatMap((step) => [...step.lines, 'key m']), 'key Escape', ''].join('\n');
      const desktop = await playDesktop(script, join(WORK_DIR, 'panel-steps'));
      const desktopDumps = dumps(desktop.stdout.toString('latin1'));
      assert.equal(desktopDumps.length, STEPS.length + 1, 'the start-up dump and one a step');

      const viewer = await ViewerPage.open(browser, site.url);
      try {
        const start = await readPanel(viewer.page);
        assert.deepEqual(start.modelview.texts, desktopDumps[0], 'the first frame shows the start-up matrix');
        assert.deepEqual(start.modelview.changed, [], 'nothing marked at start-up');
        await recordFrames(viewer.page);
        const seen = [start];
        for (const [i, step] of STEPS.entries()) {
          const where = `step ${i + 1} (${step.lines.join(', ').slice(0, 60)})`;
          await viewer.play(step.lines.join('\n'));
          const panel = await readPanel(viewer.page);
          await viewer.play('key m');
          const pageDumps = dumps(await viewer.consoleText());
          assert.deepEqual(panel.modelview.texts, pageDumps[pageDumps.length - 1], `${where}: the page's next dump`);
          assert.deepEqual(panel.modelview.texts, desktopDumps[i + 1], `${where}: the desktop's next dump`);
          checkOperation(panel, step.operation, where);
          if (step.trackball) checkTrackball(panel);
          seen.push(panel);
        }
        // The steps moved the view in every way: each changed some element.
        for (let i = 1; i < seen.length; i++) {
          assert.notDeepEqual(seen[i].modelview.texts, seen[i - 1].modelview.texts, `step ${i} changed the matrix`);
        }
        const { frames, announcements } = await recorded(viewer.page);
        checkMarks(frames);
        // One announcement a key or button press the viewer acted on: the
        // arrows, the two presses and the m after each step; none for the
        // drags' frames, key releases or modifier keys.
        const arrows = STEPS.filter((s) => !s.trackball).length;
        const drags = STEPS.filter((s) => s.trackball).length;
        assert.equal(announcements, arrows + drags + STEPS.length, 'live region changes');
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });

  test(`${browserName}: the composition count follows a 110-motion drag and wraps at 98`, { timeout: 180000 }, async () => {
    // Round a circle, about 5 pixels a motion; m either side of the 98th.
    const points = Array.from({ length: 111 }, (_, i) => [
      Math.round(320 + 70 * Math.cos((2 * Math.PI * i) / 80)),
      Math.round(240 + 56 * Math.sin((2 * Math.PI * i) / 80)),
    ]);
    const dumpAt = [97, 98, 99, 110];
    const lines = [`press 1 ${points[0][0]} ${points[0][1]}`];
    points.slice(1).forEach(([x, y], i) => {
      lines.push(`drag ${x} ${y}`);
      if (dumpAt.includes(i + 1)) lines.push('frame', 'key m');
    });
    lines.push(`release 1 ${points[110][0]} ${points[110][1]}`);
    const desktop = await playDesktop([...lines, 'key Escape', ''].join('\n'), join(WORK_DIR, 'panel-long-drag'));
    const desktopDumps = dumps(desktop.stdout.toString('latin1')).slice(1);

    const viewer = await ViewerPage.open(browser, site.url);
    try {
      await recordFrames(viewer.page);
      await viewer.play(lines.slice(0, 1).join('\n'));
      const panels = [];
      let motions = 0;
      for (const command of lines.slice(1)) {
        if (command.startsWith('drag')) motions += 1;
        await viewer.play(command);
        if (command === 'frame') panels.push(await readPanel(viewer.page));
        if (command.startsWith('drag')) {
          // Each drag motion is one composition, shown by the frame it drew.
          const panel = await readPanel(viewer.page);
          assert.equal(panel.compositions, String(motions % 98), `after motion ${motions}`);
          assert.equal(panel.compositionsText, String(motions % 98));
        }
      }
      assert.equal(motions, 110);
      panels.forEach((panel, i) => {
        assert.deepEqual(panel.modelview.texts, desktopDumps[i], `the dump after motion ${dumpAt[i]}`);
        checkTrackball(panel);
      });
      checkMarks((await recorded(viewer.page)).frames);
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: the objects\u2019 tables are the matrices their keys make natively, named as products on the object`,
    { timeout: 120000 }, async () => {
      const keys = OBJECT_STEPS.map(([key]) => key).join('');
      const { stdout } = await run(OBJECT_KEYS, [keys], { timeout: 60000 });
      const native = dumps(stdout).slice(1); // after the start-up dump: square, triangle a key
      assert.equal(native.length, 2 * OBJECT_STEPS.length);

      const viewer = await ViewerPage.open(browser, site.url);
      try {
        await recordFrames(viewer.page);
        let previous = await readPanel(viewer.page);
        for (const [i, [key, object, product]] of OBJECT_STEPS.entries()) {
          await viewer.play(`key ${key}`);
          const panel = await readPanel(viewer.page);
          assert.deepEqual(panel.square.texts, native[2 * i], `square after ${keys.slice(0, i + 1)}`);
          assert.deepEqual(panel.triangle.texts, native[2 * i + 1], `triangle after ${keys.slice(0, i + 1)}`);
          assert.equal(panel.operation,
            `${key}: the ${object} in its own frame: its matrix multiplied on the right: ${object} = ${object} \u00d7 ${product}`);
          const other = object === 'square' ? 'triangle' : 'square';
          assert.deepEqual(panel[other].texts, previous[other].texts, `${key} leaves the ${other} alone`);
          assert.deepEqual(panel.modelview.texts, previous.modelview.texts, `${key} leaves the modelview alone`);
          assert.notDeepEqual(panel[object].changed, [], `${key} marks the ${object}`);
          previous = panel;
        }
        checkMarks((await recorded(viewer.page)).frames);
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });

  test(`${browserName}: a Shift drag shows the zoom and the field of view, and leaves the modelview and the count alone`,
    { timeout: 120000 }, async () => {
      const viewer = await ViewerPage.open(browser, site.url);
      try {
        await viewer.play(dragLines(line([300, 300], [320, 280], 4)).join('\n')); // 4 compositions first
        const before = await readPanel(viewer.page);
        await recordFrames(viewer.page);
        const points = line([320, 400], [320, 100], 30);
        await viewer.play(['keydown Shift', ...dragLines(points), 'keyup Shift'].join('\n'));
        const panel = await readPanel(viewer.page);
        assert.equal(panel.operation,
          'Shift+left drag: the zoom: only the projection changes, the modelview does not: field of view = 45\u00b0 / zoom');
        // The zoom as mouse.cpp computes it, in the same float steps.
        let zoom = 1;
        for (let i = 1; i < points.length; i++) {
          const factor = (points[i - 1][1] - points[i][1]) / 480 + 1;
          zoom = Math.min(20, Math.max(Math.fround(0.3), Math.fround(factor * zoom)));
        }
        assert.ok(Math.abs(Number(panel.zoom) - zoom) <= 5e-6 * zoom, `zoom ${panel.zoom}, expected ${zoom}`);
        assert.ok(Math.abs(Number(panel.fov) - 45 / zoom) <= 5e-6 * (45 / zoom), `field of view ${panel.fov}`);
        assert.ok(zoom > 1.8, 'the drag zoomed in');
        assert.deepEqual(panel.modelview.texts, before.modelview.texts);
        assert.equal(panel.compositions, '4');
        const { frames } = await recorded(viewer.page);
        assert.ok(frames.length > 25, `${frames.length} frames recorded`);
        checkMarks(frames);
      } finally {
        await viewer.close();
      }
    });

  test(`${browserName}: an idle page draws no frame, updates nothing and runs no callback for 5 s`, { timeout: 60000 }, async () => {
    const viewer = await ViewerPage.open(browser, site.url);
    const { page } = viewer;
    try {
      await viewer.play([...dragLines(TRACKBALL_DRAG), 'key Up', 'key t'].join('\n'));
      await viewer.settle();
      const before = await readPanel(page);
      const frames = await viewer.frameCount();
      // From now on: every change under the panel, and every timer or
      // animation frame anyone on the page asks for.
      await page.evaluate(() => {
        window.__idle = { mutations: 0, callbacks: 0 };
        new MutationObserver((records) => {
          window.__idle.mutations += records.length;
        }).observe(document.getElementById('state'), { subtree: true, childList: true, attributes: true, characterData: true });
        for (const name of ['requestAnimationFrame', 'setTimeout', 'setInterval', 'queueMicrotask', 'requestIdleCallback']) {
          const original = window[name];
          window[name] = function (...args) {
            window.__idle.callbacks += 1;
            return original.apply(this, args);
          };
        }
      });
      // Measuring idleness takes a fixed wait: nothing is expected to happen.
      await new Promise((resolve) => setTimeout(resolve, 5000));
      const idle = await page.evaluate(() => window.__idle);
      assert.equal(await viewer.frameCount(), frames, 'frames drawn while idle');
      assert.deepEqual(idle, { mutations: 0, callbacks: 0 });
      assert.equal((await readPanel(page)).updates, before.updates);
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: readable: headers, a polite live region, contrast in light and dark, points lined up`, { timeout: 60000 }, async () => {
    const viewer = await ViewerPage.open(browser, site.url);
    const { page } = viewer;
    try {
      await viewer.play([...dragLines(TRACKBALL_DRAG), 'key Up', 'key t'].join('\n'));
      await viewer.settle();
      const structure = await page.evaluate(() => {
        const tables = ['modelview', 'square', 'triangle'].map((id) => {
          const table = document.getElementById(id);
          return {
            caption: table.caption?.textContent ?? '',
            columns: table.querySelectorAll('thead th[scope="col"]').length,
            rows: table.querySelectorAll('tbody th[scope="row"]').length,
          };
        });
        const operation = document.getElementById('operation');
        return {
          tables,
          // The trackball's and the projection's tables: a header a number.
          rowTables: [...document.querySelectorAll('#state table:not(.matrix)')].map((table) => ({
            caption: table.caption?.textContent ?? '',
            headers: table.querySelectorAll('thead th[scope="col"]').length,
            numbers: table.querySelectorAll('tbody td[data-value]').length,
          })),
          quaternionColumns: [...document.querySelectorAll('#trackball .quaternion thead th[scope="col"]')].map((th) => th.textContent),
          live: [operation.getAttribute('aria-live'), operation.getAttribute('role')],
          fonts: [...document.querySelectorAll('#state td[data-element], #state td[data-value]')]
            .map((cell) => getComputedStyle(cell).fontFamily),
          parts: ['rotation', 'translation'].map((part) =>
            getComputedStyle(document.querySelector(`#modelview td.${part}`)).backgroundColor),
        };
      });
      for (const table of structure.tables) {
        assert.ok(table.caption.length > 0, 'caption');
        assert.deepEqual([table.columns, table.rows], [4, 4]);
      }
      assert.equal(structure.rowTables.length, 4);
      for (const table of structure.rowTables) {
        assert.ok(table.caption.length > 0 && table.numbers > 0, 'caption and numbers');
        assert.equal(table.headers, table.numbers, `${table.caption}: a column header a number`);
      }
      assert.deepEqual(structure.quaternionColumns, ['w', 'x', 'y', 'z']);
      assert.deepEqual(structure.live, ['polite', 'status']);
      for (const font of structure.fonts) assert.match(font, /monospace/);
      assert.notEqual(structure.parts[0], structure.parts[1], 'rotation and translation told apart');

      // In each column of each matrix, every cell's point (or where it would
      // be) at the same x.
      const misaligned = await page.evaluate(() => {
        const bad = [];
        for (const id of ['modelview', 'square', 'triangle']) {
          for (let column = 0; column < 4; column++) {
            const xs = [0, 1, 2, 3].map((row) =>
              document.querySelector(`#${id} td[data-element="${4 * column + row}"] .rest`).getBoundingClientRect().left);
            if (Math.max(...xs) - Math.min(...xs) > 0.5) bad.push(`${id} column ${column}: ${xs.join(', ')}`);
          }
        }
        return bad;
      });
      assert.deepEqual(misaligned, []);
      const cells = await page.evaluate(() =>
        [...document.querySelectorAll('#modelview td[data-element]')].map((c) => c.textContent));
      assert.ok(cells.some((t) => t.startsWith('-0.')) && cells.some((t) => /^0\.\d/.test(t)), 'numbers of both signs to line up');

      // WCAG contrast of every text in the panel against what is behind it.
      // Dark mode in Chromium alone, set over DevTools: Firefox takes it
      // only as a preference at start-up, and its colours are the same CSS.
      for (const scheme of browserName === 'chromium' ? ['light', 'dark'] : ['light']) {
        if (browserName === 'chromium') await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        const shown = await page.evaluate(() => (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'));
        assert.equal(shown, scheme, 'the colour scheme the page is in');
        const low = await page.evaluate(() => {
          const rgb = (text) => text.match(/[\d.]+/g).map(Number);
          const luminance = ([r, g, b]) => {
            const channel = (v) => {
              const c = v / 255;
              return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
            };
            return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
          };
          const background = (element) => {
            for (let e = element; e; e = e.parentElement) {
              const color = rgb(getComputedStyle(e).backgroundColor);
              if (color.length < 4 || color[3] > 0) return color;
            }
            return [255, 255, 255];
          };
          const found = [];
          const texts = document.querySelectorAll('#state caption, #state th, #state td, #state p, #state h2, #state h3, #state code, #state strong, #state span');
          for (const element of texts) {
            if (!element.textContent.trim()) continue;
            const [a, b] = [luminance(rgb(getComputedStyle(element).color)), luminance(background(element))];
            const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
            if (ratio < 4.5) found.push(`${element.tagName} "${element.textContent.slice(0, 20)}": ${ratio.toFixed(2)}`);
          }
          return found;
        });
        assert.deepEqual(low, [], `${scheme}: text below 4.5:1`);
      }
      const marked = await page.$$eval('#state [data-changed]', (cells) => cells.length);
      assert.ok(marked > 0, 'changed cells to check the contrast of');
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });

  test(`${browserName}: beside the view on a wide screen, under it on a narrow one, within the width`, { timeout: 60000 }, async () => {
    for (const [width, beside] of [[2400, true], [700, false]]) {
      const page = await browser.newPage();
      try {
        await page.setViewport({ width, height: 900, deviceScaleFactor: 1 });
        await page.goto(site.url, { waitUntil: 'load' });
        await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 20000 });
        const box = await page.evaluate(() => {
          const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          return { canvas: rect('canvas'), state: rect('state'), page: document.documentElement.clientWidth };
        });
        if (beside) {
          assert.ok(box.state.left >= box.canvas.right && box.state.top < box.canvas.bottom, `beside at ${width}`);
        } else {
          assert.ok(box.state.top >= box.canvas.bottom, `under at ${width}`);
          assert.ok(box.state.right <= box.page, `within ${width}: right edge ${box.state.right}`);
        }
      } finally {
        await page.close();
      }
    }
  });
});
