// The outside view (web/page/outside.js, web/outside/view.cpp) in each
// browser of BROWSERS: the eye's yellow square found where the eye projects,
// the eye worked out here from the working matrix the panel shows (a 4x4
// inverse of our own) and the observer the canvas reports, after the start,
// arrow keys in the eye's and the scene's frame, a trackball drag and the
// history's Undo and slider; the frustum's corners after a zoom; an object
// key; an observer drag, wheel and Reset that leave the program alone; and
// an idle page that draws nothing.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { TRACKBALL_DRAG } from './cases.mjs';
import { VIEWPORT, ViewerPage, WINDOW } from './support/browser.mjs';
import { dragLines, line, repeat } from './support/script.mjs';
import { forEachBrowser, servedSite } from './support/served.mjs';

const DEFAULT_OBSERVER = [14, 9, 14];
const TARGET = [0, 0.5, 3];
const YELLOW = [255, 255, 0];
const MAGENTA = [255, 0, 255];
const SQUARE_BLUE = [128, 128, 255]; // the square's glColor3f(0.5, 0.5, 1)
const START_EYE = [0, 1, 8]; // the base view T(0, -1, -8) seen from the scene

// ---- vectors and column-major 4x4 matrices ----

const sub = (a, b) => a.map((v, i) => v - b[i]);
const dot = (a, b) => a.reduce((s, v, i) => s + v * b[i], 0);
const norm = (a) => Math.hypot(...a);
const unit = (a) => a.map((v) => v / norm(a));
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const apply = (m, v) => [0, 1, 2, 3].map((r) => m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3]);

// The inverse by Gauss-Jordan elimination with partial pivoting.
function inverse(m) {
  const a = [0, 1, 2, 3].map((r) => [0, 1, 2, 3].map((c) => m[4 * c + r]).concat([0, 1, 2, 3].map((c) => (c === r ? 1 : 0))));
  for (let c = 0; c < 4; c++) {
    let pivot = c;
    for (let r = c + 1; r < 4; r++) if (Math.abs(a[r][c]) > Math.abs(a[pivot][c])) pivot = r;
    [a[c], a[pivot]] = [a[pivot], a[c]];
    const p = a[c][c];
    assert.ok(Math.abs(p) > 1e-12, 'the working matrix has an inverse');
    a[c] = a[c].map((v) => v / p);
    for (let r = 0; r < 4; r++) {
      if (r === c) continue;
      const f = a[r][c];
      a[r] = a[r].map((v, k) => v - f * a[c][k]);
    }
  }
  const out = new Array(16);
  for (let r = 0; r < 4; r++) for (let c = 0; c < 4; c++) out[4 * c + r] = a[r][4 + c];
  return out;
}

// A point of the scene in the outside canvas's device pixels, from its top
// left, as the observer at `observer` (looking at TARGET, up y, 45 degrees,
// the canvas's aspect) sees it; null behind the observer.
function project(point, observer, width, height) {
  const f = unit(sub(TARGET, observer));
  const s = unit(cross(f, [0, 1, 0]));
  const u = cross(s, f);
  const d = sub(point, observer);
  const eye = [dot(s, d), dot(u, d), -dot(f, d)];
  if (eye[2] >= 0) return null;
  const k = 1 / Math.tan((22.5 * Math.PI) / 180);
  const ndc = [(k / (width / height)) * eye[0] / -eye[2], (k * eye[1]) / -eye[2]];
  return [((ndc[0] + 1) / 2) * width, ((1 - ndc[1]) / 2) * height];
}

// ---- the page ----

// What the page shows of the eye: the working matrix (the panel's cells),
// the observer and the outside canvas's pixels (top row first, RGB).
async function outsideState(viewer) {
  await viewer.settle();
  return viewer.page.evaluate(() => {
    const canvas = document.getElementById('outside');
    const gl = canvas.getContext('webgl2');
    const { width, height } = canvas;
    const rgba = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const from = 4 * ((height - 1 - y) * width + x);
        rgb.set(rgba.subarray(from, from + 3), 3 * (y * width + x));
      }
    }
    let binary = '';
    for (let i = 0; i < rgb.length; i += 8192) binary += String.fromCharCode(...rgb.subarray(i, i + 8192));
    const cells = (selector) => [...document.querySelectorAll(selector)].map((c) => c.textContent.trim());
    const number = (name) => Number(document.querySelector(`#state [data-value="${name}"]`).textContent);
    return {
      width,
      height,
      pixels: btoa(binary),
      draws: Number(canvas.dataset.draws),
      ratio: width / canvas.clientWidth,
      observer: canvas.dataset.observer.split(' ').map(Number),
      working: Array.from({ length: 16 }, (_, k) => Number(document.querySelector(`#modelview td[data-element="${k}"]`).textContent)),
      eyeTexts: cells('#eye td[data-eye]'),
      fov: number('fov'),
      frames: Number(document.documentElement.dataset.frames),
    };
  }).then((state) => ({ ...state, rgb: Buffer.from(state.pixels, 'base64') }));
}

const colourAt = (state, x, y) => {
  const i = 3 * (y * state.width + x);
  return [state.rgb[i], state.rgb[i + 1], state.rgb[i + 2]];
};
const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// The centre of the eye's square (7 CSS px a side): the pixels whose
// neighbourhood of 5 CSS px a side is all yellow (the yellow line of sight,
// 2 CSS px wide, has none).
function findSquare(state) {
  const found = [];
  const r = Math.floor((5 * state.ratio) / 2);
  for (let y = r; y < state.height - r; y++) {
    for (let x = r; x < state.width - r; x++) {
      let all = true;
      for (let dy = -r; dy <= r && all; dy++) for (let dx = -r; dx <= r && all; dx++) all = same(colourAt(state, x + dx, y + dy), YELLOW);
      if (all) found.push([x, y]);
    }
  }
  if (found.length === 0) return null;
  return [0, 1].map((k) => found.reduce((s, p) => s + p[k], 0) / found.length + 0.5);
}

// Where the eye is by the working matrix, and its unit line of sight.
function eyeOf(state) {
  const inv = inverse(state.working);
  const p = apply(inv, [0, 0, 0, 1]);
  return { position: p.slice(0, 3).map((v) => v / p[3]), sight: unit(apply(inv, [0, 0, -1, 0]).slice(0, 3)), inv };
}

// The square where the eye projects, and the panel's eye section showing
// the eye; resolves to the eye.
function assertEyeShown(state, what) {
  const eye = eyeOf(state);
  const want = project(eye.position, state.observer, state.width, state.height);
  assert.ok(want, `${what}: the eye in front of the observer`);
  const got = findSquare(state);
  assert.ok(got, `${what}: no yellow square in the outside view (eye projects at ${want.map((v) => v.toFixed(1))})`);
  assert.ok(Math.hypot(got[0] - want[0], got[1] - want[1]) <= 1.5 * state.ratio,
    `${what}: square at ${got.map((v) => v.toFixed(1))}, eye projects at ${want.map((v) => v.toFixed(1))}`);
  const shown = state.eyeTexts.map(Number);
  [...eye.position, ...eye.sight].forEach((v, i) =>
    assert.ok(Math.abs(shown[i] - v) <= 2e-4 * Math.max(1, Math.abs(v)), `${what}: eye section ${state.eyeTexts.join(' ')}, want ${v} at ${i}`));
  for (const text of state.eyeTexts) assert.match(text, /^-?(\d+(\.\d+)?(e[-+]\d+)?|0)$/, `${what}: %g text`);
  return eye;
}

const near = (a, b, tolerance, what) =>
  assert.ok(norm(sub(a, b)) <= tolerance, `${what}: ${a.map((v) => v.toFixed(5))} against ${b.map((v) => v.toFixed(5))}`);

// A colour within `radius` device pixels of `at`.
function colourNear(state, at, colour, radius = 2) {
  for (let dy = -radius; dy <= radius; dy++) {
    for (let dx = -radius; dx <= radius; dx++) {
      const x = Math.round(at[0] - 0.5) + dx;
      const y = Math.round(at[1] - 0.5) + dy;
      if (x >= 0 && y >= 0 && x < state.width && y < state.height && same(colourAt(state, x, y), colour)) return true;
    }
  }
  return false;
}

// The frustum's far corners, 4 units along the line of sight, projected.
function frustumCorners(state) {
  const { inv } = eyeOf(state);
  const half = 4 * Math.tan(((state.fov / 2) * Math.PI) / 180);
  const aspect = WINDOW.width / WINDOW.height;
  return [[-1, -1], [1, -1], [1, 1], [-1, 1]].map(([sx, sy]) => {
    const p = apply(inv, [sx * half * aspect, sy * half, -4, 1]);
    return project(p.slice(0, 3).map((v) => v / p[3]), state.observer, state.width, state.height);
  });
}

function centroid(state, colour) {
  let n = 0;
  let sx = 0;
  let sy = 0;
  for (let y = 0; y < state.height; y++) {
    for (let x = 0; x < state.width; x++) {
      if (same(colourAt(state, x, y), colour)) {
        n++;
        sx += x;
        sy += y;
      }
    }
  }
  return n ? [sx / n, sy / n] : null;
}

// A pointer drag on the outside canvas, `steps` moves from its centre by
// (dx, dy) CSS px, each waited for until the outside view has drawn it.
async function observerDrag(viewer, dx, dy, steps = 10) {
  const { page } = viewer;
  const box = await page.$eval('#outside', (c) => c.getBoundingClientRect().toJSON());
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    const draws = await page.$eval('#outside', (c) => Number(c.dataset.draws));
    await page.mouse.move(x + (dx * i) / steps, y + (dy * i) / steps);
    await viewer.waitFor('the outside view drawn after an observer move', (n) =>
      Number(document.getElementById('outside').dataset.draws) > n, draws, () => 'no outside draw');
  }
  await page.mouse.up();
}

// What the program shows and keeps: its console, frames, address, history,
// keyboard focus and window pixels.
async function programState(viewer) {
  await viewer.settle();
  const { page } = viewer;
  return {
    console: await viewer.consoleText(),
    frames: await viewer.frameCount(),
    address: await page.evaluate(() => location.href),
    history: await page.$eval('#history-slider', (s) => [s.max, s.value].join(' ')),
    focus: await page.evaluate(() => document.activeElement?.id),
    panel: await page.$$eval('#state td', (cells) => cells.map((c) => c.textContent)),
    window: Buffer.from((await viewer.capture()).rgb).toString('base64'),
  };
}

// Waits for the page rebuilt from its history at slider position `value`.
function rebuilt(viewer, value) {
  return viewer.waitFor(`the page rebuilt at action ${value}`, (v) => document.documentElement.dataset.ready === '1' &&
      Number(document.getElementById('history-slider').value) === v, value,
  () => viewer.page.evaluate(() => `ready=${document.documentElement.dataset.ready}, ` +
      `slider=${document.getElementById('history-slider').value}`));
}

// Screens: the desktops where both views must be whole on the first screen
// when shown (`modelview`: the modelview table too; `first`: shown at
// first), and tablets and phones, where it follows the program's view.
const DESKTOPS = [
  [1280, 720], [1366, 768], [1440, 900], [1536, 864], [1920, 1080, true], [2560, 1440, true],
].map(([width, height, large = false]) => ({ width, height, deviceScaleFactor: 1, modelview: large, first: large }));
const HANDHELDS = [
  { width: 768, height: 1024, deviceScaleFactor: 2 },
  { width: 1024, height: 768, deviceScaleFactor: 2 },
  { width: 360, height: 740, deviceScaleFactor: 3 },
  { width: 390, height: 844, deviceScaleFactor: 3 },
];

// Boxes of the page as laid out: the modelview table's as its scrolling
// box clips it.
function boxes() {
  const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
  const tables = document.querySelector('.state-tables');
  const clip = tables.getBoundingClientRect();
  const modelview = rect('modelview');
  const outside = document.getElementById('outside');
  return {
    screen: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    scrollWidth: document.documentElement.scrollWidth,
    canvas: rect('canvas'),
    outside: rect('outside'),
    store: [outside.width, outside.height],
    modelview,
    modelviewClipped: modelview.right > clip.left + tables.clientLeft + tables.clientWidth + 0.01 ||
      modelview.bottom > clip.top + tables.clientTop + tables.clientHeight + 0.01,
    shown: document.getElementById('outside-toggle').getAttribute('aria-pressed'),
    ratio: devicePixelRatio,
  };
}

const whole = (box, screen) => box.left >= 0 && box.top >= 0 && box.right <= screen.width && box.bottom <= screen.height &&
  box.width > 0 && box.height > 0;

const UP = ['key Up'];
const SHIFT = (lines) => ['keydown Shift', ...lines, 'keyup Shift'];

forEachBrowser('the outside view', (browserName) => {
  let site;
  let browser;
  servedSite(browserName, (served) => ({ site, browser } = served));

  async function withViewer(body) {
    const viewer = await ViewerPage.open(browser, site.url);
    try {
      await body(viewer);
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  }

  test(`${browserName}: the eye's square where the eye projects, after the start, Up x3, a drag, Up and Shift+Up after it`,
    { timeout: 120000 }, async () => {
      await withViewer(async (viewer) => {
        const start = await outsideState(viewer);
        assert.deepEqual(start.observer, DEFAULT_OBSERVER);
        const css = await viewer.page.$eval('#outside', (c) => c.getBoundingClientRect().toJSON());
        assert.ok(Math.abs(start.width - css.width) <= 1 && Math.abs(start.height - css.height) <= 1,
          `a store of device pixels at ratio 1: ${start.width}x${start.height} for ${css.width}x${css.height}`);
        near(assertEyeShown(start, 'the start').position, START_EYE, 1e-6, 'the eye at the start');

        await viewer.play(repeat(UP, 3).join('\n'));
        const forward = await outsideState(viewer);
        near(assertEyeShown(forward, 'Up x3').position, [0, 1, 5], 1e-5, 'Up x3 walks the eye 3 along its sight');
      });

      const dragged = async (viewer) => {
        await viewer.play(dragLines(TRACKBALL_DRAG).join('\n'));
        const state = await outsideState(viewer);
        const eye = assertEyeShown(state, 'the trackball drag');
        // The scene turned about its base view's centre is the eye orbiting it.
        assert.ok(Math.abs(norm(eye.position) - norm(START_EYE)) < 1e-3, `still ${norm(START_EYE)} from the origin`);
        assert.ok(norm(sub(eye.position, START_EYE)) > 0.5, 'the drag moved the eye');
        return eye;
      };
      let eyeFrame;
      await withViewer(async (viewer) => {
        const before = await dragged(viewer);
        await viewer.play(UP.join('\n'));
        const after = assertEyeShown(await outsideState(viewer), 'Up after the drag');
        eyeFrame = sub(after.position, before.position);
        near(eyeFrame, before.sight, 1e-3, 'Up: one unit along the eye\u2019s line of sight');
      });
      await withViewer(async (viewer) => {
        const before = await dragged(viewer);
        await viewer.play(SHIFT(UP).join('\n'));
        const after = assertEyeShown(await outsideState(viewer), 'Shift+Up after the drag');
        const sceneFrame = sub(after.position, before.position);
        near(sceneFrame, [0, 0, -1], 1e-4, 'Shift+Up: one unit along the scene\u2019s -z');
        const angle = (Math.acos(dot(unit(eyeFrame), unit(sceneFrame))) * 180) / Math.PI;
        assert.ok(angle > 10, `Up and Shift+Up after the drag move the eye ${angle.toFixed(1)} degrees apart`);
      });
    });

  test(`${browserName}: Shift+Left swings the eye about the scene's y axis, Left turns it where it stands`,
    { timeout: 60000 }, async () => {
      await withViewer(async (viewer) => {
        await viewer.play(repeat(['key Right'], 20).join('\n')); // an eye off the z axis
        const before = assertEyeShown(await outsideState(viewer), 'Right x20');
        await viewer.play(repeat(['key Left'], 10).join('\n'));
        const turned = assertEyeShown(await outsideState(viewer), 'Left x10');
        near(turned.position, before.position, 1e-4, 'Left leaves the eye where it is');
        const sightTurn = (Math.acos(Math.min(1, dot(turned.sight, before.sight))) * 180) / Math.PI;
        assert.ok(Math.abs(sightTurn - 10) < 0.05, `Left x10 turns the line of sight 10 degrees: ${sightTurn}`);

        await viewer.play(SHIFT(repeat(['key Left'], 30)).join('\n'));
        const swung = assertEyeShown(await outsideState(viewer), 'Shift+Left x30');
        const p = turned.position;
        const q = swung.position;
        assert.ok(Math.abs(q[1] - p[1]) < 1e-4, 'the swing keeps the eye\u2019s height');
        assert.ok(Math.abs(Math.hypot(q[0], q[2]) - Math.hypot(p[0], p[2])) < 1e-4, 'and its distance from the y axis');
        const swing = (((Math.atan2(q[0], q[2]) - Math.atan2(p[0], p[2])) * 180) / Math.PI + 540) % 360 - 180;
        assert.ok(Math.abs(Math.abs(swing) - 30) < 0.05, `Shift+Left x30 swings the eye 30 degrees about y: ${swing}`);
      });
    });

  test(`${browserName}: after a Shift-drag zoom the frustum's corners move in`, { timeout: 60000 }, async () => {
    await withViewer(async (viewer) => {
      const wide = await outsideState(viewer);
      await viewer.play(['keydown Shift', ...dragLines(line([320, 400], [320, 100], 30)), 'keyup Shift'].join('\n'));
      const narrow = await outsideState(viewer);
      assert.ok(narrow.fov < wide.fov * 0.7, `zoomed in: ${wide.fov} to ${narrow.fov} degrees`);
      assertEyeShown(narrow, 'after the zoom');
      const axis = (state) => {
        const { inv } = eyeOf(state);
        const p = apply(inv, [0, 0, -4, 1]);
        return project(p.slice(0, 3), state.observer, state.width, state.height);
      };
      const [wideCorners, narrowCorners] = [frustumCorners(wide), frustumCorners(narrow)];
      for (let i = 0; i < 4; i++) {
        assert.ok(colourNear(wide, wideCorners[i], MAGENTA), `corner ${i} drawn before the zoom at ${wideCorners[i]}`);
        assert.ok(colourNear(narrow, narrowCorners[i], MAGENTA), `corner ${i} drawn after the zoom at ${narrowCorners[i]}`);
        const centre = axis(narrow);
        const [d0, d1] = [norm(sub(wideCorners[i], centre)), norm(sub(narrowCorners[i], centre))];
        assert.ok(d1 < d0 * 0.7, `corner ${i} in towards the line of sight: ${d0.toFixed(1)} to ${d1.toFixed(1)} px`);
      }
    });
  });

  test(`${browserName}: t moves the square in the outside view`, async () => {
    await withViewer(async (viewer) => {
      const before = centroid(await outsideState(viewer), SQUARE_BLUE);
      await viewer.play(repeat(['key t'], 3).join('\n'));
      const after = centroid(await outsideState(viewer), SQUARE_BLUE);
      assert.ok(before && after, 'the square seen in the outside view');
      assert.ok(norm(sub(after, before)) > 3, `the square moved ${norm(sub(after, before)).toFixed(1)} px`);
    });
  });

  test(`${browserName}: an observer drag, the wheel and Reset change the outside view and nothing of the program`,
    { timeout: 60000 }, async () => {
      await withViewer(async (viewer) => {
        await viewer.play([...dragLines(TRACKBALL_DRAG), 'key Up', 'key m'].join('\n'));
        const program = await programState(viewer);
        const first = await outsideState(viewer);

        await observerDrag(viewer, 120, -40);
        const orbited = await outsideState(viewer);
        assert.notDeepEqual(orbited.observer, first.observer);
        const [a, b] = [sub(first.observer, TARGET), sub(orbited.observer, TARGET)];
        assert.ok(Math.abs(norm(a) - norm(b)) < 1e-6, 'a drag orbits: the distance to the target stays');
        assert.ok(!first.rgb.equals(orbited.rgb), 'the outside view changed');
        assertEyeShown(orbited, 'after the observer drag');

        const box = await viewer.page.$eval('#outside', (c) => c.getBoundingClientRect().toJSON());
        await viewer.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await viewer.page.mouse.wheel({ deltaY: -200 });
        await viewer.waitFor('the outside view drawn after the wheel', (n) =>
          Number(document.getElementById('outside').dataset.draws) > n, orbited.draws, () => 'no outside draw');
        const nearer = await outsideState(viewer);
        assert.ok(norm(sub(nearer.observer, TARGET)) < norm(b) - 1, 'the wheel brings the observer nearer');
        assertEyeShown(nearer, 'after the wheel');

        await viewer.page.click('#outside-reset');
        await viewer.waitFor('the outside view drawn after Reset', (n) =>
          Number(document.getElementById('outside').dataset.draws) > n, nearer.draws, () => 'no outside draw');
        const reset = await outsideState(viewer);
        assert.deepEqual(reset.observer, DEFAULT_OBSERVER);
        assert.ok(reset.rgb.equals(first.rgb), 'Reset shows the first view again, pixel for pixel');

        assert.deepEqual(await programState(viewer), program, 'the program as it was');
        assert.equal(program.focus, 'canvas');
      });
    });

  // Two fingers over DevTools' touch input, which Chromium alone takes.
  test(`${browserName}: a pinch apart brings the observer nearer and leaves the program alone`,
    { skip: browserName !== 'chromium' && 'touch input over DevTools in Chromium alone' }, async () => {
      const viewer = await ViewerPage.open(browser, site.url, { ...VIEWPORT, hasTouch: true });
      try {
        const { page } = viewer;
        const program = await programState(viewer);
        const first = await outsideState(viewer);
        const box = await page.$eval('#outside', (c) => c.getBoundingClientRect().toJSON());
        const [cx, cy] = [box.x + box.width / 2, box.y + box.height / 2];
        const cdp = await page.createCDPSession();
        const fingers = (type, spread) => cdp.send('Input.dispatchTouchEvent', {
          type,
          touchPoints: type === 'touchEnd' ? [] : [{ x: cx - spread, y: cy, id: 1 }, { x: cx + spread, y: cy, id: 2 }],
        });
        await fingers('touchStart', 40);
        for (let spread = 50; spread <= 120; spread += 10) {
          const draws = await page.$eval('#outside', (c) => Number(c.dataset.draws));
          await fingers('touchMove', spread);
          await viewer.waitFor('the outside view drawn after a pinch move', (n) =>
            Number(document.getElementById('outside').dataset.draws) > n, draws, () => 'no outside draw');
        }
        await fingers('touchEnd', 0);
        await cdp.detach();
        const pinched = await outsideState(viewer);
        const distance = (state) => norm(sub(state.observer, TARGET));
        // Fingers 80 px apart, then 240: a third of the distance.
        assert.ok(Math.abs(distance(pinched) - distance(first) / 3) < 1e-6,
          `the observer ${distance(first).toFixed(3)} from the target, then ${distance(pinched).toFixed(3)}`);
        assert.ok(!pinched.rgb.equals(first.rgb), 'the outside view changed');
        assert.deepEqual(await programState(viewer), program, 'the program as it was');
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    });

  test(`${browserName}: hidden and shown again by the toggle, drawn again when shown`, async () => {
    await withViewer(async (viewer) => {
      const { page } = viewer;
      const shown = await outsideState(viewer);
      assert.equal(await page.$eval('#outside-toggle', (b) => b.getAttribute('aria-pressed')), 'true');
      await page.click('#outside-toggle');
      assert.equal(await page.$eval('#outside-toggle', (b) => b.getAttribute('aria-pressed')), 'false');
      assert.equal(await page.$eval('#outside-box', (b) => getComputedStyle(b).display), 'none');
      const draws = await page.$eval('#outside', (c) => Number(c.dataset.draws));
      await viewer.play(['key Up'].join('\n'));
      assert.equal(await page.$eval('#outside', (c) => Number(c.dataset.draws)), draws, 'no drawing while hidden');
      await page.click('#outside-toggle');
      const again = await outsideState(viewer);
      assert.ok(again.draws > draws, 'drawn when shown');
      assertEyeShown(again, 'shown again');
      assert.ok(!again.rgb.equals(shown.rgb), 'showing the eye where the Up left it');
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas', 'the focus stays on the program');
    });
  });

  test(`${browserName}: both views whole on the first screen of each desktop, after the program's view on tablets and phones`,
    { timeout: 180000 }, async () => {
      for (const screen of [...DESKTOPS, ...HANDHELDS]) {
        const what = `${screen.width}x${screen.height}@${screen.deviceScaleFactor}`;
        const viewer = await ViewerPage.open(browser, site.url, screen);
        const { page } = viewer;
        try {
          const first = await page.evaluate(boxes);
          assert.equal(first.shown, String(screen.first === true), `${what}: shown at first`);
          if (first.shown !== 'true') {
            const draws = await page.$eval('#outside', (c) => Number(c.dataset.draws ?? 0));
            assert.equal(draws, 0, `${what}: nothing drawn while hidden`);
            await page.click('#outside-toggle');
            await viewer.waitFor('the outside view drawn once shown', () =>
              Number(document.getElementById('outside').dataset.draws) > 0, undefined, () => 'not drawn');
          }
          await viewer.settle();
          const b = await page.evaluate(boxes);
          assert.equal(b.scrollWidth, b.screen.width, `${what}: no sideways scrolling`);
          assert.ok(!b.modelviewClipped, `${what}: the modelview table whole in its box`);
          assert.ok(Math.abs(b.store[0] - b.outside.width * b.ratio) <= 1 && Math.abs(b.store[1] - b.outside.height * b.ratio) <= 1,
            `${what}: the backing store ${b.store.join('x')} in device pixels of ${b.outside.width}x${b.outside.height} CSS px`);
          assert.ok(whole(b.canvas, b.screen), `${what}: the program's view whole on the first screen`);
          if (screen.modelview !== undefined) {
            assert.ok(whole(b.outside, b.screen), `${what}: the outside view whole on the first screen`);
            if (screen.modelview) assert.ok(whole(b.modelview, b.screen), `${what}: the modelview table on the first screen`);
          }
          if (b.outside.left < b.canvas.right) {
            assert.ok(b.outside.top >= b.canvas.bottom, `${what}: under the program's view if not beside it`);
          }
          assertEyeShown(await outsideState(viewer), what);
          assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas', `${what}: the focus on the program`);
        } finally {
          await viewer.close();
        }
      }
    });

  test(`${browserName}: an idle page draws nothing on either canvas`, async () => {
    await withViewer(async (viewer) => {
      await viewer.play(dragLines(TRACKBALL_DRAG).join('\n'));
      const before = await outsideState(viewer);
      // Sixty animation frames of the page, in which nothing may draw.
      await viewer.page.evaluate(() => new Promise((resolve) => {
        let left = 60;
        const step = () => (--left > 0 ? requestAnimationFrame(step) : resolve());
        requestAnimationFrame(step);
      }));
      const after = await outsideState(viewer);
      assert.deepEqual([after.frames, after.draws], [before.frames, before.draws]);
    });
  });

  test(`${browserName}: Undo and the History slider bring the eye back`, { timeout: 120000 }, async () => {
    await withViewer(async (viewer) => {
      const start = await outsideState(viewer);
      await viewer.play([...repeat(UP, 3), ...SHIFT(['key Left'])].join('\n'));
      const moved = await outsideState(viewer);
      assertEyeShown(moved, 'after the moves');
      const max = await viewer.page.$eval('#history-slider', (s) => Number(s.max));
      assert.ok(max >= 2, `${max} actions`);

      await viewer.page.click('#history-undo');
      await rebuilt(viewer, max - 1);
      const undone = await outsideState(viewer);
      near(assertEyeShown(undone, 'after Undo').position, [0, 1, 5], 1e-5, 'Undo takes back the swing');

      await viewer.page.focus('#history-slider');
      await viewer.page.keyboard.press('Home');
      await rebuilt(viewer, 0);
      const back = await outsideState(viewer);
      near(assertEyeShown(back, 'the slider at 0').position, START_EYE, 1e-6, 'the slider at 0: the eye at the start');
      assert.ok(back.rgb.equals(start.rgb), 'the outside view of the start, pixel for pixel');
    });
  });
});
