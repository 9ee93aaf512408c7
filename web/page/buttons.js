// The on-screen controls: a button for every key of the controls table and
// for short trackball turns and zooms, so that the viewer works by touch, by
// pointer or by keyboard and screen reader alone. Each button goes through
// the viewer's GLUT (web/glut/glut.js, through the session's key, shift and
// drag), the way the real key or drag does, so the console prints exactly
// what they print.

// The keys, named as the controls table writes them, with the DOM's name for
// each (the same name when it is a character). Shift is a toggle.
const KEYS = [
  { group: 'Camera', keys: [['Up', 'ArrowUp'], ['Down', 'ArrowDown'], ['Left', 'ArrowLeft'], ['Right', 'ArrowRight'], ['Shift']] },
  { group: 'Square', keys: [['t'], ['v'], ['f'], ['g']] },
  { group: 'Triangle', keys: [['i'], [','], ['j'], ['k']] },
  { group: 'Objects and viewer', keys: [['W'], ['S'], ['m'], ['Escape']] },
];

// A drag's length, window pixels (the window is 640 x 480), and its motions:
// a turn of about 11 degrees, a zoom by about 1.1.
const TURN = 60;
const ZOOM = 48;
const STEPS = 6;
const CENTRE = [320, 240];
// Name, the drag's direction, and whether Shift is held (a zoom).
const DRAGS = [
  ['Turn left', -1, 0, false],
  ['Turn right', 1, 0, false],
  ['Turn up', 0, -1, false],
  ['Turn down', 0, 1, false],
  ['Zoom in', 0, -1, true],
  ['Zoom out', 0, 1, true],
];

// The window pixels a drag goes through, from the centre.
function dragPoints(dx, dy, length) {
  const points = [];
  for (let i = 0; i <= STEPS; i++) {
    const d = Math.round((length * i) / STEPS);
    points.push([CENTRE[0] + dx * d, CENTRE[1] + dy * d]);
  }
  return points;
}

export function init(session, root) {
  const bar = root.getElementById('buttons');
  if (!bar) return;
  const all = [];
  let shift = null;

  function group(label) {
    const box = document.createElement('div');
    box.className = 'button-group';
    box.setAttribute('role', 'group');
    box.setAttribute('aria-label', label);
    const title = document.createElement('span');
    title.className = 'button-group-title';
    title.setAttribute('aria-hidden', 'true'); // the group's name says it
    title.textContent = label;
    box.appendChild(title);
    bar.appendChild(box);
    return box;
  }

  function button(box, name, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = name;
    b.addEventListener('click', action);
    box.appendChild(b);
    all.push(b);
    return b;
  }

  for (const row of KEYS) {
    const box = group(row.group);
    for (const [name, domKey = name] of row.keys) {
      if (name === 'Shift') {
        shift = button(box, name, () => {
          const on = shift.getAttribute('aria-pressed') !== 'true';
          if (!session.shift(on)) return;
          shift.setAttribute('aria-pressed', String(on));
        });
        shift.setAttribute('aria-pressed', 'false');
        shift.classList.add('toggle');
        continue;
      }
      const b = button(box, name, () => session.key(domKey));
      if (name.length === 1) b.classList.add('key');
    }
  }

  const drags = group('Trackball');
  for (const [name, dx, dy, zoom] of DRAGS) {
    const points = dragPoints(dx, dy, zoom ? ZOOM : TURN);
    button(drags, name, () => session.drag(points, zoom ? 1 : 0));
  }

  // A press on a button leaves the keyboard focus where it was (on the
  // view, for the keys); Tab and the keyboard still reach every button.
  bar.addEventListener('mousedown', (e) => {
    if (e.target.closest('button')) e.preventDefault();
  });

  // The buttons rest while no viewer runs; a new run (Start again) or a
  // step through the history starts without Shift.
  const rest = (ended) => {
    for (const b of all) b.disabled = ended;
    shift.setAttribute('aria-pressed', 'false');
  };
  session.addEventListener('ended', () => rest(true));
  session.addEventListener('started', () => rest(false));
  session.addEventListener('rewound', () => rest(false));
}
