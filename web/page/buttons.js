// The on-screen controls: a button for every key of the controls table and
// for short trackball turns and zooms, so that the viewer works by touch, by
// pointer or by keyboard and screen reader alone. The keys and their groups
// come from data/controls.tsv (made into controls.js by the web build). Each
// button goes through the session's key, shift and drag, which hand it to
// the viewer's GLUT (web/glut/glut.js) the way the real key or drag does, so
// the console prints exactly what they print.
import { BUTTONS } from './controls.js';

// A drag's length, window pixels (the window is 640 x 480), and its
// motions: a turn of about 11 degrees, a zoom by about 1.1.
const TURN = 60;
const ZOOM = 48;
const STEPS = 6;
const CENTRE = [320, 240];
// Name, the drag's direction, and whether Shift is held (a zoom).
const DRAGS = [
  ['Turn left', -1, 0, false], ['Turn right', 1, 0, false],
  ['Turn up', 0, -1, false], ['Turn down', 0, 1, false],
  ['Zoom in', 0, -1, true], ['Zoom out', 0, 1, true],
];

function dragPoints([, dx, dy, zoom]) {
  const length = zoom ? ZOOM : TURN;
  const points = [];
  for (let i = 0; i <= STEPS; i++) {
    const d = Math.round((length * i) / STEPS);
    points.push([CENTRE[0] + dx * d, CENTRE[1] + dy * d]);
  }
  return points;
}

class Buttons {
  constructor(session, root, bar) {
    this.session = session;
    this.root = root;
    this.bar = bar;
    this.all = [];
    this.shift = null;
    for (const row of BUTTONS) {
      const box = this.group(row.group);
      for (const key of row.keys) {
        if (key.toggle) {
          this.shift = this.button(box, key.name, () => this.toggleShift());
          this.shift.setAttribute('aria-pressed', 'false');
          this.shift.classList.add('toggle');
          continue;
        }
        const b = this.button(box, key.name, () => session.key(key.domKey));
        if (key.name.length === 1) b.classList.add('key');
      }
    }
    const drags = this.group('Trackball');
    for (const drag of DRAGS) {
      const points = dragPoints(drag);
      this.button(drags, drag[0], () => session.drag(points, drag[3] ? 1 : 0));
    }
    // A press on a button leaves the keyboard focus where it was (on the
    // view, for the keys); Tab and the keyboard still reach every button.
    bar.addEventListener('mousedown', (e) => {
      if (e.target.closest('button')) e.preventDefault();
    });
  }

  group(label) {
    const box = this.root.createElement('div');
    box.className = 'button-group';
    box.setAttribute('role', 'group');
    box.setAttribute('aria-label', label);
    const title = this.root.createElement('span');
    title.className = 'button-group-title';
    title.setAttribute('aria-hidden', 'true'); // the group's name says it
    title.textContent = label;
    box.appendChild(title);
    this.bar.appendChild(box);
    return box;
  }

  button(box, name, action) {
    const b = this.root.createElement('button');
    b.type = 'button';
    b.textContent = name;
    b.addEventListener('click', action);
    box.appendChild(b);
    this.all.push(b);
    return b;
  }

  // Nothing toggles before the program takes input.
  toggleShift() {
    const on = this.shift.getAttribute('aria-pressed') !== 'true';
    if (!this.session.shift(on)) return;
    this.shift.setAttribute('aria-pressed', String(on));
  }

  // The buttons rest while no viewer runs; a new run starts without Shift.
  setRunning(running) {
    for (const b of this.all) b.disabled = !running;
    if (this.shift) this.shift.setAttribute('aria-pressed', 'false');
  }
}

export function init(session, root) {
  const bar = root.getElementById('buttons');
  if (!bar) return null;
  const buttons = new Buttons(session, root, bar);
  session.addEventListener('ended', () => buttons.setRunning(false));
  // A program started afresh (Start again) or set back by a step through the
  // history (undo and redo) holds no Shift.
  session.addEventListener('started', () => buttons.setRunning(true));
  session.addEventListener('rewound', () => buttons.setRunning(true));
  return buttons;
}
