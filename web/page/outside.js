// The outside view (<canvas id="outside">): the same scene seen by an
// observer who stands in the scene's frame, with the program's eye drawn in
// it, so that what the keys and the trackball do to the camera shows as the
// eye moving. The program draws it (viewer_outside_draw, web/outside/view.cpp)
// in a GL context of its own, after each frame the program draws and when
// the observer moves; nothing else draws it, so an idle page costs nothing.
//
// The observer is the page's alone: a drag on the view orbits it about its
// target, the wheel or a pinch brings it nearer or further, Reset puts it
// back. None of that reaches the program (no input, no history, no frame),
// and the keyboard focus stays where it was. The panel's section "The eye,
// in the scene's frame" shows the eye's position and line of sight
// (viewer_eye) as the %g text the panel shows its other numbers in.
//
// Reports for scripts outside the page: the canvas's data-draws counts the
// outside view's frames, and data-observer gives the observer's place.

const DEFAULT_EYE = [14, 9, 14];
const TARGET = [0, 0.5, 3];
const TURN_PER_PX = 0.01; // radians of orbit a CSS pixel of drag
const LIFT_LIMIT = 1.5; // radians above or below the target's level, at most
const NEAREST = 2; // the observer's distance to its target, scene units
const FURTHEST = 150;
const WHEEL_PER_PX = 0.0015; // the distance's log a pixel of wheel
const FITS = '(min-width: 79rem) and (min-height: 62rem)'; // page.css's wide layout, and tall enough

// The eye section's numbers, in viewer_eye's order.
const EYE_CELLS = [
  ['position', 'x'],
  ['position', 'y'],
  ['position', 'z'],
  ['sight', 'x'],
  ['sight', 'y'],
  ['sight', 'z'],
];

// An observer at `eye` turned about the target by `turn` radians (about the
// scene's y axis) and `lift` radians (up), its distance times `scale`.
function moved(eye, turn, lift, scale) {
  const offset = eye.map((v, i) => v - TARGET[i]);
  const distance = Math.hypot(...offset);
  const azimuth = Math.atan2(offset[0], offset[2]) - turn;
  const elevation = Math.min(LIFT_LIMIT, Math.max(-LIFT_LIMIT, Math.asin(offset[1] / distance) + lift));
  const next = Math.min(FURTHEST, Math.max(NEAREST, distance * scale));
  const across = next * Math.cos(elevation);
  return [
    TARGET[0] + across * Math.sin(azimuth),
    TARGET[1] + next * Math.sin(elevation),
    TARGET[2] + across * Math.cos(azimuth),
  ];
}

// The eye's table in the state panel, made here beside the panel's others.
function eyeTable(root, tables) {
  const table = root.createElement('table');
  table.id = 'eye';
  table.className = 'matrix eye';
  table.innerHTML =
    '<caption>The eye, in the scene\u2019s frame</caption>' +
    '<thead><tr><td class="corner"></td><th scope="col">x</th><th scope="col">y</th><th scope="col">z</th></tr></thead>' +
    '<tbody><tr><th scope="row">position</th><td data-eye="position-x"></td><td data-eye="position-y"></td><td data-eye="position-z"></td></tr>' +
    '<tr><th scope="row">line of sight</th><td data-eye="sight-x"></td><td data-eye="sight-y"></td><td data-eye="sight-z"></td></tr></tbody>';
  tables.appendChild(table); // last: the others keep their places
  // Each number in a box of fixed size, as the panel's others: a new number
  // lays out its box alone.
  return EYE_CELLS.map(([row, axis]) => {
    const cell = table.querySelector(`td[data-eye="${row}-${axis}"]`);
    const numberBox = cell.appendChild(root.createElement('span'));
    numberBox.className = 'box';
    return numberBox.appendChild(root.createTextNode(''));
  });
}

export function init(session, root) {
  const box = root.getElementById('outside-box');
  const canvas = root.getElementById('outside');
  const toggle = root.getElementById('outside-toggle');
  const reset = root.getElementById('outside-reset');
  if (!box || !canvas || !toggle || !reset) return;
  const tables = root.querySelector('#state .state-tables');
  const eyeTexts = tables ? eyeTable(root, tables) : [];
  const decoder = new TextDecoder();

  let eye = [...DEFAULT_EYE];
  let css = [0, 0]; // the canvas's CSS size, whole pixels
  let draws = 0;
  let queued = false; // a redraw asked for by the observer, at the next animation frame
  let drawn = false; // the running program has drawn a frame: there is a scene to show

  const shown = () => toggle.getAttribute('aria-pressed') === 'true';
  const program = () => {
    const p = session.program;
    return p && typeof p._viewer_outside_draw === 'function' && p.HEAPU8 ? p : null;
  };

  function draw() {
    const p = program();
    if (!p || !drawn || !shown() || css[0] < 1 || css[1] < 1) return;
    p.outsideCanvas = canvas; // the GL subset's outside context is on it
    p._viewer_outside_draw(css[0], css[1], eye[0], eye[1], eye[2], TARGET[0], TARGET[1], TARGET[2]);
    canvas.dataset.draws = String(++draws);
  }

  function redrawSoon() {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      draw();
    });
  }

  function showEye() {
    const p = program();
    if (!p || typeof p._viewer_eye !== 'function') return;
    const heap = p.HEAPU8;
    const start = p._viewer_eye();
    const texts = decoder.decode(heap.subarray(start, heap.indexOf(0, start))).split(' ');
    for (let i = 0; i < eyeTexts.length; i++) {
      const text = texts[i] ?? '';
      if (eyeTexts[i].data !== text) eyeTexts[i].data = text;
    }
  }

  function moveObserver(next) {
    eye = next;
    canvas.dataset.observer = eye.map((v) => String(v)).join(' ');
    redrawSoon();
  }
  canvas.dataset.observer = eye.join(' ');

  session.addEventListener('started', () => {
    drawn = false;
  });
  session.addEventListener('frame', () => {
    drawn = true;
    showEye();
    draw();
  });

  // The backing store in device pixels, as the program's view has it: the
  // browser's own device-pixel size where it agrees with the CSS size times
  // the ratio give or take a pixel (DevTools' device emulation reports CSS
  // pixels there), else the CSS size times the ratio; again when only the
  // ratio changes (a zoom, another screen).
  function resize(device) {
    const rect = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    let size = [Math.round(rect.width * ratio), Math.round(rect.height * ratio)];
    if (device && Math.abs(device.inlineSize - size[0]) <= 1 && Math.abs(device.blockSize - size[1]) <= 1) {
      size = [device.inlineSize, device.blockSize];
    }
    const whole = [Math.round(rect.width), Math.round(rect.height)];
    if (size[0] < 1 || size[1] < 1) return;
    if (canvas.width === size[0] && canvas.height === size[1] && whole[0] === css[0] && whole[1] === css[1]) return;
    canvas.width = size[0];
    canvas.height = size[1];
    css = whole;
    draw(); // a new size clears the canvas: drawn again before the browser paints
  }
  if (typeof ResizeObserver === 'function') {
    const watch = new ResizeObserver((entries) => resize(entries[entries.length - 1].devicePixelContentBoxSize?.[0]));
    try {
      watch.observe(canvas, { box: 'device-pixel-content-box' });
    } catch {
      watch.observe(canvas);
    }
  }
  const watchRatio = () => {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      resize(null);
      watchRatio();
    }, { once: true });
  };
  if (window.matchMedia) watchRatio();

  // ---- the observer's input: none of it goes further than this canvas ----

  const pointers = new Map(); // pointerId -> [x, y], CSS px
  let span = 0; // distance between two fingers of a pinch
  const keep = (e) => e.stopPropagation(); // the GLUT layer listens on the window
  canvas.addEventListener('mousedown', (e) => e.preventDefault()); // no focus moves, no selection
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('pointerdown', (e) => {
    keep(e);
    e.preventDefault();
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    canvas.setPointerCapture?.(e.pointerId);
    pointers.set(e.pointerId, [e.clientX, e.clientY]);
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      span = Math.hypot(a[0] - b[0], a[1] - b[1]);
    }
  });
  canvas.addEventListener('pointermove', (e) => {
    keep(e);
    const last = pointers.get(e.pointerId);
    if (!last) return;
    const now = [e.clientX, e.clientY];
    pointers.set(e.pointerId, now);
    if (pointers.size === 1) {
      moveObserver(moved(eye, (now[0] - last[0]) * TURN_PER_PX, (now[1] - last[1]) * TURN_PER_PX, 1));
    } else if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const next = Math.hypot(a[0] - b[0], a[1] - b[1]);
      if (span > 0 && next > 0) moveObserver(moved(eye, 0, 0, span / next));
      span = next;
    }
  });
  const lift = (e) => {
    keep(e);
    pointers.delete(e.pointerId);
    span = 0;
  };
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
  canvas.addEventListener('wheel', (e) => {
    keep(e);
    e.preventDefault();
    const pixels = e.deltaMode === 1 ? e.deltaY * 16 : e.deltaMode === 2 ? e.deltaY * 400 : e.deltaY;
    moveObserver(moved(eye, 0, 0, Math.exp(pixels * WHEEL_PER_PX)));
  }, { passive: false });

  // ---- the controls: pressing one leaves the keyboard focus where it was ----

  for (const button of [toggle, reset]) button.addEventListener('mousedown', (e) => e.preventDefault());
  reset.addEventListener('click', () => moveObserver([...DEFAULT_EYE]));
  function setShown(on) {
    toggle.setAttribute('aria-pressed', String(on));
    box.hidden = !on;
    if (on) draw();
  }
  toggle.addEventListener('click', () => setShown(!shown()));
  // Shown at first where it fits beside the view with what the first screen
  // must show of the rest (the modelview table, the trackball's numbers, the
  // console's last dump): a wide screen of FITS up. Elsewhere it waits for
  // the toggle.
  setShown(window.matchMedia?.(FITS).matches ?? false);
}
