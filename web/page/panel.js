// The live state panel beside the view (<section id="state">). After each
// frame the viewer draws, it shows the numbers the viewer holds: the working
// modelview matrix, the square's and the triangle's own matrices, the
// trackball's quaternion and its composition count, the field of view and
// the zoom. They come from the WebAssembly module's one accessor,
// viewer_state() (web/panel/state.cpp, through the session's state()), as
// the %g text the console's dump prints. The numbers whose text changed in the last update (the last frame
// that changed any) are marked data-changed. For each key or button press
// the GLUT layer delivers (the session's 'input' event) the panel names the
// operation: which frame it works in and on which side of the product.
// Nothing here draws, polls or sets a timer: an idle viewer costs nothing.

import { inputOf } from './session.js';

const SHIFT = 1;
const CTRL = 2;
const ALT = 4;
const MINUS = '\u2212';
const TIMES = ' \u00d7 ';

function withModifiers(modifiers, name) {
  return (modifiers & SHIFT ? 'Shift+' : '') + (modifiers & CTRL ? 'Ctrl+' : '') + (modifiers & ALT ? 'Alt+' : '') + name;
}

// GLUT's special keys the viewer binds, with the move each one makes.
const ARROWS = {
  100: ['Left', `R_y(${MINUS}1\u00b0)`],
  101: ['Up', 'T(0, 0, 1)'],
  102: ['Right', 'R_y(1\u00b0)'],
  103: ['Down', `T(0, 0, ${MINUS}1)`],
};

// The keyboard callback's bytes the viewer binds.
const OBJECT_KEYS = {
  t: ['square', 'T(0, 0, 1)'],
  v: ['square', `T(0, 0, ${MINUS}1)`],
  f: ['square', `R_y(${MINUS}5\u00b0)`],
  g: ['square', 'R_y(5\u00b0)'],
  i: ['triangle', 'T(0, 0, 1)'],
  ',': ['triangle', `T(0, 0, ${MINUS}1)`],
  j: ['triangle', `R_y(${MINUS}5\u00b0)`],
  k: ['triangle', 'R_y(5\u00b0)'],
};
const OTHER_KEYS = {
  W: ['the square and the triangle drawn as outlines', 'no matrix changes'],
  S: ['the square and the triangle filled', 'no matrix changes'],
  m: ['prints the modelview matrix on the console', 'nothing changes'],
  '\u001b': ['the viewer ends', 'nothing changes'],
};

// [input, what it does, equation] for a delivered input, or null for one
// the viewer does nothing with (releases, unbound keys and buttons).
function describe(d) {
  const bound = d.modifiers & (SHIFT | CTRL | ALT); // the bits the viewer binds on
  if (d.callback === 'special' && ARROWS[d.key]) {
    const [name, move] = ARROWS[d.key];
    const input = withModifiers(bound, name);
    if (bound === SHIFT) {
      return [input, 'a move in the scene\u2019s frame, multiplied on the right', `working = working${TIMES}${move}`];
    }
    return [input, 'a move in the eye\u2019s frame, multiplied on the left', `working = ${move}${TIMES}working`];
  }
  if (d.callback === 'keyboard') {
    const c = String.fromCharCode(d.key);
    const name = c === '\u001b' ? 'Escape' : c;
    if (Object.hasOwn(OBJECT_KEYS, c)) {
      const [object, move] = OBJECT_KEYS[c];
      return [name, `the ${object} in its own frame: its matrix multiplied on the right`, `${object} = ${object}${TIMES}${move}`];
    }
    if (Object.hasOwn(OTHER_KEYS, c)) return [name, ...OTHER_KEYS[c]];
    return null;
  }
  if (d.callback === 'mouse' && d.button === 0 && d.state === 0) {
    if (bound === 0) {
      return [
        'Left drag',
        `the trackball: the view rebuilt at each frame of the drag from the base view T(0, ${MINUS}1, ${MINUS}8) and the quaternion below`,
        `working = base view${TIMES}R(quaternion)`,
      ];
    }
    if (bound === SHIFT) {
      return ['Shift+left drag', 'the zoom: only the projection changes, the modelview does not', 'field of view = 45\u00b0 / zoom'];
    }
  }
  return null;
}

// The numbers' cells, each showing one number of the accessor's line.
class Numbers {
  constructor(panel) {
    this.panel = panel;
    this.trackball = panel.querySelector('#trackball');
    // The accessor's numbers in its order, each with the element that shows it.
    this.holders = [];
    for (const id of ['modelview', 'square', 'triangle']) {
      const table = panel.querySelector(`#${id}`);
      for (let k = 0; k < 16; k++) this.holders.push(table.querySelector(`td[data-element="${k}"]`));
    }
    for (const name of ['w', 'x', 'y', 'z', 'angle', 'axis-x', 'axis-y', 'axis-z', 'compositions', 'fov', 'zoom']) {
      this.holders.push(panel.querySelector(`[data-value="${name}"]`));
    }
    // Each cell holds its number in a box of fixed size, so that a new
    // number lays out that box alone, not the tables or the page; in it the
    // whole part and the rest (point, fraction, exponent) in two spans of
    // fixed width, so the points of a column line up. The cell's text stays
    // the number's text.
    this.parts = this.holders.map((holder) => {
      const box = holder.appendChild(document.createElement('span'));
      const whole = box.appendChild(document.createElement('span'));
      const rest = box.appendChild(document.createElement('span'));
      box.className = 'box';
      whole.className = 'whole';
      rest.className = 'rest';
      return [whole.appendChild(document.createTextNode('')), rest.appendChild(document.createTextNode(''))];
    });
    this.texts = null; // the texts shown; null: none yet from this program
    this.marked = this.holders.map(() => false);
    this.updates = 0;
  }

  static COMPOSITIONS = 56; // index of the count in the accessor's line

  // Only a part whose text differs is written: each write lays out and
  // paints its box again.
  show(i, text) {
    let point = text.search(/[.e]/);
    if (point < 0) point = text.length;
    const whole = text.slice(0, point);
    const rest = text.slice(point);
    const [wholeNode, restNode] = this.parts[i];
    if (wholeNode.data !== whole) wholeNode.data = whole;
    if (restNode.data !== rest) restNode.data = rest;
  }

  // A new program's first state marks nothing.
  restart() {
    this.first = true;
  }

  update(next) {
    const texts = this.texts;
    const first = texts === null || this.first;
    this.first = false;
    if (texts && next.every((text, i) => text === texts[i])) return; // a frame that changed nothing
    for (let j = 0; j < this.holders.length; j++) {
      const old = texts ? texts[j] : null;
      const differs = !first && next[j] !== old;
      if (next[j] !== old) this.show(j, next[j]);
      if (differs !== this.marked[j]) {
        if (differs) this.holders[j].setAttribute('data-changed', '');
        else this.holders[j].removeAttribute('data-changed');
        this.marked[j] = differs;
      }
    }
    const count = Numbers.COMPOSITIONS;
    if (!texts || next[count] !== texts[count]) this.trackball.setAttribute('data-compositions', next[count]);
    this.texts = next;
    this.panel.setAttribute('data-updates', String(++this.updates));
  }
}

export function init(session, root) {
  const panel = root.getElementById('state');
  if (!panel) return;
  const operation = root.getElementById('operation');
  const numbers = new Numbers(panel);

  session.addEventListener('frame', () => {
    const next = session.state();
    // Another program behind the same page (the GLUT layer's test echo) has
    // no accessor, and no panel.
    if (!next) {
      panel.hidden = true;
      return;
    }
    numbers.update(next);
  });

  function showOperation([input, does, equation]) {
    const strong = document.createElement('strong');
    strong.textContent = input;
    const code = document.createElement('code');
    code.textContent = equation;
    operation.replaceChildren(strong, `: ${does}: `, code);
  }

  // The live region is written once per key or button press the viewer
  // acts on; drag motions do not come here. Of a history's inputs (a
  // program started or set back on one), only the last that names an
  // operation is written, once the history is through.
  session.addEventListener('input', (e) => {
    const described = describe(e.detail);
    if (described) showOperation(described);
  });

  // A program started afresh has done nothing yet; one started on a history
  // names that history's last operation.
  const none = operation.textContent;
  const restart = () => {
    operation.textContent = none;
    numbers.restart();
  };
  session.addEventListener('started', restart);
  session.addEventListener('rewound', restart);
  session.addEventListener('replayed', (e) => {
    const events = e.detail.history;
    for (let i = events.length - 1; i >= 0; i--) {
      const input = inputOf(events[i]);
      const described = input && describe(input);
      if (described) {
        showOperation(described);
        return;
      }
    }
  });
}
