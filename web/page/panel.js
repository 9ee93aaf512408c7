// The live state panel beside the view (<section id="state">). After each
// frame the viewer draws, it shows the numbers the viewer holds: the working
// modelview matrix, the square's and the triangle's own matrices, the
// trackball's quaternion and its composition count, the field of view and
// the zoom. Its tables are built from the numbers' schema (web/panel/state.def,
// made into panel-schema.js by the web build), the numbers come from the
// session's state() (the WebAssembly module's accessor, web/panel/state.cpp)
// in the schema's order, as the %g text the console's dump prints. The
// numbers whose text changed in the last update (the last frame that changed
// any) are marked data-changed. For each key or button press the program is
// given, the panel names the operation (from data/controls.tsv, made into
// controls.js): which frame it works in and on which side of the product.
// Nothing here draws, polls or sets a timer: an idle viewer costs nothing.
import { DRAGS, KEYBOARD_KEYS, SPECIAL_KEYS } from './controls.js';
import { NUMBERS, TABLES } from './panel-schema.js';
import { inputOf } from './session.js';

const SHIFT = 1;
const CTRL = 2;
const ALT = 4;
const TIMES = ' \u00d7 ';
// The number whose text the trackball's box reports as data-compositions.
const COMPOSITIONS = 'compositions';

const ROW_NAMES = ['x', 'y', 'z', 'w'];

// A matrix cell's class: the 3x3 rotation part, the translation column and
// the bottom row (0 0 0 1 for these matrices) told apart.
function matrixClass(element) {
  const row = element % 4;
  const column = element >> 2;
  if (row === 3) return 'fixed';
  return column === 3 ? 'translation' : 'rotation';
}

function element(document, name, properties = {}, children = []) {
  const made = document.createElement(name);
  for (const [key, value] of Object.entries(properties)) {
    if (value !== '' && value !== undefined) made.setAttribute(key, value);
  }
  made.append(...children);
  return made;
}

// The panel's tables, in the schema's order, inside `container`; returns
// the cell of each number of NUMBERS, in its order, and each box by id.
function buildTables(document, container) {
  const byGroup = new Map(TABLES.map((table) => [table.group, []]));
  NUMBERS.forEach((number, index) => byGroup.get(number.group).push({ number, index }));
  const cells = new Array(NUMBERS.length);
  const boxes = new Map();
  for (const table of TABLES) {
    const numbers = byGroup.get(table.group);
    const heading = (text) => element(document, 'th', { scope: 'col' }, [text]);
    let head;
    let body;
    if (table.headings.length) {
      // A matrix: four columns of four rows, element 4*column + row.
      head = [element(document, 'td', { class: 'corner' }), ...table.headings.map(heading)];
      const byElement = new Map(numbers.map((n) => [n.number.element, n]));
      body = ROW_NAMES.map((rowName, row) => {
        const tds = [0, 1, 2, 3].map((column) => {
          const k = 4 * column + row;
          const td = element(document, 'td', { class: matrixClass(k), 'data-element': String(k) });
          cells[byElement.get(k).index] = td;
          return td;
        });
        return element(document, 'tr', {}, [element(document, 'th', { scope: 'row' }, [rowName]), ...tds]);
      });
    } else {
      head = numbers.map((n) => heading(n.number.heading));
      body = [element(document, 'tr', {}, numbers.map((n) => {
        const td = element(document, 'td', { 'data-value': n.number.element });
        cells[n.index] = td;
        return td;
      }))];
    }
    const made = element(document, 'table', { id: table.id, class: table.className }, [
      element(document, 'caption', {}, [table.caption]),
      element(document, 'thead', {}, [element(document, 'tr', {}, head)]),
      element(document, 'tbody', {}, body),
    ]);
    if (!table.box) {
      container.append(made);
      continue;
    }
    if (!boxes.has(table.box)) {
      const box = element(document, 'div', { id: table.box });
      boxes.set(table.box, box);
      container.append(box);
    }
    boxes.get(table.box).append(made);
  }
  return { cells, boxes };
}

function withModifiers(modifiers, name) {
  return (modifiers & SHIFT ? 'Shift+' : '') + (modifiers & CTRL ? 'Ctrl+' : '') + (modifiers & ALT ? 'Alt+' : '') + name;
}

// [input, what it does, equation] for a delivered input, or null for one
// the viewer does nothing with (releases, unbound keys and buttons).
export function describe(d) {
  const bound = d.modifiers & (SHIFT | CTRL | ALT); // the bits the viewer binds on
  if (d.callback === 'special' && Object.hasOwn(SPECIAL_KEYS, d.key)) {
    const arrow = SPECIAL_KEYS[d.key];
    const input = withModifiers(bound, arrow.name);
    if (bound === SHIFT) {
      return [input, 'a move in the scene\u2019s frame, multiplied on the right', `working = working${TIMES}${arrow.move}`];
    }
    return [input, 'a move in the eye\u2019s frame, multiplied on the left', `working = ${arrow.move}${TIMES}working`];
  }
  if (d.callback === 'keyboard') {
    if (!Object.hasOwn(KEYBOARD_KEYS, d.key)) return null;
    const key = KEYBOARD_KEYS[d.key];
    if (key.frame) {
      return [key.name, `the ${key.frame} in its own frame: its matrix multiplied on the right`,
        `${key.frame} = ${key.frame}${TIMES}${key.move}`];
    }
    return [key.name, key.text, key.equation];
  }
  if (d.callback === 'mouse' && d.button === 0 && d.state === 0 && (bound === 0 || bound === SHIFT)) {
    const drag = DRAGS.find((candidate) => candidate.shift === (bound === SHIFT));
    if (drag) return [bound === SHIFT ? 'Shift+left drag' : 'Left drag', drag.text, drag.equation];
  }
  return null;
}

class Panel {
  constructor(session, root, section) {
    this.session = session;
    this.section = section;
    this.operation = root.getElementById('operation');
    const { cells, boxes } = buildTables(root, section.querySelector('.state-tables'));
    this.cells = cells;
    this.compositions = NUMBERS.findIndex((n) => n.element === COMPOSITIONS);
    const countBox = this.compositions < 0 ? '' : TABLES.find((t) => t.group === NUMBERS[this.compositions].group).box;
    this.trackball = boxes.get(countBox) ?? null;
    if (this.trackball) this.trackball.dataset.compositions = '0';
    // Each cell holds its number in a box of fixed size, so that a new
    // number lays out that box alone, not the tables or the page; in it the
    // whole part and the rest (point, fraction, exponent) in two spans of
    // fixed width, so the points of a column line up. The cell's text stays
    // the number's text.
    this.parts = cells.map((cell) => {
      const box = cell.appendChild(root.createElement('span'));
      const whole = box.appendChild(root.createElement('span'));
      const rest = box.appendChild(root.createElement('span'));
      box.className = 'box';
      whole.className = 'whole';
      rest.className = 'rest';
      return [whole.appendChild(root.createTextNode('')), rest.appendChild(root.createTextNode(''))];
    });
    this.texts = null; // the numbers shown, null before the first
    this.marked = cells.map(() => false);
    this.fresh = true; // the next state is a new program's first: it marks nothing
    this.updates = 0;
    this.none = this.operation.textContent;
  }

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

  update() {
    const next = this.session.state();
    // Another program behind the same page (the GLUT layer's test echo) has
    // no accessor, and no panel.
    if (!next) {
      this.section.hidden = true;
      return;
    }
    const texts = this.texts;
    const first = texts === null || this.fresh;
    this.fresh = false;
    let changed = texts === null;
    for (let i = 0; !changed && i < next.length; i++) changed = next[i] !== texts[i];
    if (!changed) return; // a frame that changed nothing leaves the panel as it is
    for (let j = 0; j < this.cells.length; j++) {
      const differs = texts === null || next[j] !== texts[j];
      if (differs) this.show(j, next[j]);
      const mark = differs && !first;
      if (mark !== this.marked[j]) {
        this.cells[j].toggleAttribute('data-changed', mark);
        this.marked[j] = mark;
      }
    }
    const c = this.compositions;
    if (this.trackball && (texts === null || next[c] !== texts[c])) this.trackball.dataset.compositions = next[c];
    this.texts = next;
    this.section.dataset.updates = String(++this.updates);
  }

  showOperation(described) {
    const document = this.operation.ownerDocument;
    const input = document.createElement('strong');
    input.textContent = described[0];
    const equation = document.createElement('code');
    equation.textContent = described[2];
    this.operation.replaceChildren(input, `: ${described[1]}: `, equation);
  }

  // The live region is written once per key or button press the viewer
  // acts on; drag motions do not come here. Of a history's inputs (a
  // program started or set back on one), only the last that names an
  // operation is written, once the history is through.
  input(detail) {
    const described = describe(detail);
    if (described) this.showOperation(described);
  }

  // A program started afresh has done nothing yet; one started or set back
  // on a history names that history's last operation.
  started() {
    this.operation.textContent = this.none;
    this.fresh = true;
  }

  replayedAll(events) {
    for (let i = events.length - 1; i >= 0; i--) {
      const input = inputOf(events[i]);
      const described = input && describe(input);
      if (described) {
        this.showOperation(described);
        return;
      }
    }
  }
}

export function init(session, root) {
  const section = root.getElementById('state');
  if (!section) return null;
  const panel = new Panel(session, root, section);
  session.addEventListener('frame', () => panel.update());
  session.addEventListener('input', (e) => panel.input(e.detail));
  session.addEventListener('started', () => panel.started());
  session.addEventListener('rewound', () => panel.started());
  session.addEventListener('replayed', (e) => panel.replayedAll(e.detail.history));
  return panel;
}
