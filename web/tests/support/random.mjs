// Random input scripts for the desktop-against-browser comparison: a seeded
// generator of scripts in the format of script.mjs, and the search for the
// shortest prefix of a script that still fails.
//
// A script is a list of steps, each a few lines (a key, a whole drag, a
// modifier pressed or let go, a button pressed and held, ...). The generator
// keeps a model of what the viewer holds (src/input/mouse.cpp): which
// buttons and modifier keys are down, whether a plain left press started a
// turn (`rotating`) or a Shift left press a zoom (`zooming`). A motion with
// a button held reaches the viewer's motion handler, which asks for a frame
// only while one of the two is on; so a motion is `drag` (the players wait
// for its frame) exactly then, else `move`. Neither is cleared by every
// release: a left release with Shift held ends the zoom and leaves a turn
// on, a plain one ends the turn and leaves a zoom on, and from then on a
// middle or right button drag turns or zooms too.
//
// While a turn is on, every frame rebuilds the working matrix from the
// trackball, dropping arrow moves made since; the desktop may draw that
// frame before or after a key sent right behind it, the browser at its next
// animation frame. So a `frame` goes before each key while a turn is on,
// and before each left press and release, so that what the key prints or the
// press changes does not depend on when a frame falls.
//
// Each script ends with every button released and every modifier let go,
// then ENDING (a capture of the last frame); the players add Escape. A
// prefix cut anywhere is closed with the same ENDING and Escape, buttons or
// modifiers still held: the viewer quits on Escape whatever is held, on
// both sides.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { ROOT } from './paths.mjs';
import { WINDOW } from './browser.mjs';

export const ENDING = ['capture end'];

// A 32-bit seeded generator (mulberry32): the same seed gives the same
// numbers on every machine.
export class Random {
  constructor(seed) {
    this.state = seed >>> 0;
  }

  // A number in [0, 1).
  next() {
    this.state = (this.state + 0x6d2b79f5) >>> 0;
    let t = this.state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  // A whole number in [low, high].
  int(low, high) {
    return low + Math.floor(this.next() * (high - low + 1));
  }

  pick(list) {
    return list[Math.floor(this.next() * list.length)];
  }

  chance(p) {
    return this.next() < p;
  }

  // One of `choices` ([weight, value] pairs, weights >= 0).
  weighted(choices) {
    const total = choices.reduce((sum, [weight]) => sum + weight, 0);
    let at = this.next() * total;
    for (const [weight, value] of choices) {
      at -= weight;
      if (at < 0) return value;
    }
    return choices[choices.length - 1][1];
  }
}

// The keys of the controls table (data/controls.tsv), as script key names:
// every [name] in a key row, less the modifiers and Escape, which the
// generator uses in its own ways.
export function controlKeys(table = readFileSync(join(ROOT, 'data', 'controls.tsv'), 'utf8')) {
  const keys = new Set();
  for (const row of table.split('\n')) {
    const [where, input] = row.split('\t');
    if (where !== 'key' || input === undefined) continue;
    for (const [, name] of input.matchAll(/\[([^\]]+)\]/g)) keys.add(name);
  }
  for (const name of [...MODIFIERS, 'Escape']) keys.delete(name);
  return [...keys];
}

export const MODIFIERS = ['Shift', 'Ctrl', 'Alt'];
const ARROWS = ['Up', 'Down', 'Left', 'Right'];
const LETTERS = 'abcdefghijklmnopqrstuvwxyz'.split('');
// Characters both players type unshifted: digits and the punctuation of
// play_desktop.cpp's key names.
const TYPED = [...'0123456789', ...",./;-='[]\\`"];
// Keys the page leaves to the browser are left out, as the keys after
// them would reach another element or none: Tab, which moves the keyboard
// focus (a page must let it, for people without a mouse), and the function
// keys a browser acts on (F3 finds again, F5 reloads, F6 moves the focus to
// the address bar, F7 turns on caret browsing, F10 the menu bar, F11 full
// screen, F12 the developer tools). The viewer ignores Tab and F keys alike.
const BROWSER_KEYS = new Set(['F3', 'F5', 'F6', 'F7', 'F10', 'F11', 'F12']);
const NAMED = ['space', 'Return', 'BackSpace', 'Delete', 'Home', 'End', 'Page_Up', 'Page_Down', 'Insert',
  ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`).filter((key) => !BROWSER_KEYS.has(key))];
// With Ctrl held, X makes ESC of `[` and `3` (XLookupString's control
// characters), and the viewer would quit in the middle of the script.
const QUITS_WITH_CTRL = new Set(['[', '3']);

// Keys the viewer has no binding for: the other letters either case, the
// typed characters and the named keys.
export function unlistedKeys(listed = controlKeys()) {
  const bound = new Set(listed);
  const letters = [...LETTERS, ...LETTERS.map((c) => c.toUpperCase())];
  return [...letters, ...TYPED, ...NAMED].filter((name) => !bound.has(name));
}

const WIDTH = WINDOW.width;
const HEIGHT = WINDOW.height;
// How far past the right and bottom edges a drag may go (window pixels);
// the desktop window sits at the screen's top-left, so only there.
const OUTSIDE = 120;

// The viewer's input state and the lines that change it.
class Model {
  constructor(random) {
    this.random = random;
    this.lines = [];
    this.mods = new Set();
    this.buttons = new Set();
    this.pointer = null;
    this.rotating = false;
    this.zooming = false;
  }

  // What selects a binding: '' (none), 'Shift', or anything else.
  binding() {
    if (this.mods.size === 0) return '';
    return this.mods.size === 1 && this.mods.has('Shift') ? 'Shift' : 'other';
  }

  inside() {
    const [x, y] = this.pointer ?? [-1, -1];
    return x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT;
  }

  key(name) {
    if (this.rotating) this.lines.push('frame');
    this.lines.push(`key ${name}`);
  }

  down(modifier) {
    this.mods.add(modifier);
    this.lines.push(`keydown ${modifier}`);
  }

  up(modifier) {
    this.mods.delete(modifier);
    this.lines.push(`keyup ${modifier}`);
  }

  // Button `b` pressed at (x, y); with another button held, where the
  // pointer is (a move there would be a motion of its own).
  press(b, x, y) {
    if (this.buttons.size > 0) [x, y] = this.pointer;
    if (b === 1) this.lines.push('frame');
    this.lines.push(`press ${b} ${x} ${y}`);
    this.pointer = [x, y];
    this.buttons.add(b);
    if (b === 1 && this.binding() === '') this.rotating = true;
    if (b === 1 && this.binding() === 'Shift') this.zooming = true;
  }

  release(b) {
    if (b === 1) this.lines.push('frame');
    this.lines.push(`release ${b} ${this.pointer[0]} ${this.pointer[1]}`);
    this.buttons.delete(b);
    if (b === 1 && this.binding() === '') this.rotating = false;
    if (b === 1 && this.binding() === 'Shift') this.zooming = false;
  }

  // One pointer motion to a new position.
  motion(x, y) {
    const answered = this.buttons.size > 0 && (this.rotating || this.zooming);
    this.lines.push(`${answered ? 'drag' : 'move'} ${x} ${y}`);
    this.pointer = [x, y];
  }

  // `count` motions of up to `reach` pixels a direction; `leave` heads out
  // past the right and bottom edges. Positions stay at 0 or more, and
  // outside the window only while a button is held (X reports no motion of
  // a pointer that left the window with no button held).
  motions(count, { reach = 30, leave = false } = {}) {
    const r = this.random;
    const maxX = this.buttons.size > 0 ? WIDTH + OUTSIDE : WIDTH - 1;
    const maxY = this.buttons.size > 0 ? HEIGHT + OUTSIDE : HEIGHT - 1;
    for (let i = 0; i < count; i++) {
      const [x0, y0] = this.pointer ?? [WIDTH / 2, HEIGHT / 2];
      const dx = leave ? r.int(5, reach) : r.int(-reach, reach);
      const dy = leave ? r.int(5, reach) : r.int(-reach, reach);
      const x = Math.min(maxX, Math.max(0, x0 + dx));
      const y = Math.min(maxY, Math.max(0, y0 + dy));
      if (this.pointer && x === this.pointer[0] && y === this.pointer[1]) continue;
      this.motion(x, y);
    }
  }

  // A press point well inside the window.
  somewhere() {
    return [this.random.int(20, WIDTH - 21), this.random.int(20, HEIGHT - 21)];
  }

  // Modifiers held for the length of fn, those not held already.
  holding(modifiers, fn) {
    const added = modifiers.filter((m) => !this.mods.has(m));
    added.forEach((m) => this.down(m));
    fn();
    added.reverse().forEach((m) => this.up(m));
  }

  // A whole drag with button b, from a press to its release.
  drag(b, options) {
    this.press(b, ...this.somewhere());
    this.motions(this.random.int(1, 12), options);
    this.release(b);
  }
}

// The kinds of step, each with its weight in the state the model is in
// (0: not possible now).
function stepKinds(model, listed, unlisted) {
  const r = model.random;
  const free = model.buttons.size === 0;
  const plain = model.mods.size === 0;
  const notHeld = MODIFIERS.filter((m) => !model.mods.has(m));
  const releasable = [1, 2, 3].filter((b) => model.buttons.has(b));
  const pressable = [1, 2, 3].filter((b) => !model.buttons.has(b));
  // Capitals carry their own Shift: typed only with no modifier held.
  const typable = (keys) => keys.filter((k) => (plain || !/^[A-Z]$/.test(k)) &&
    !(model.mods.has('Ctrl') && QUITS_WITH_CTRL.has(k)));
  return [
    [6, () => model.key('m')],
    [6, () => model.key(r.pick(typable(listed)))],
    [3, () => model.key(r.pick(typable(unlisted)))],
    [2, () => {
      const modifier = r.pick(['Ctrl', 'Ctrl', 'Alt']);
      const ctrl = modifier === 'Ctrl' || model.mods.has('Ctrl');
      const keys = [...LETTERS, ...TYPED].filter((k) => !ctrl || !QUITS_WITH_CTRL.has(k));
      model.holding([modifier], () => model.key(r.pick(keys)));
    }],
    [2, () => {
      const modifiers = MODIFIERS.filter(() => r.chance(0.4));
      model.holding(modifiers.length ? modifiers : [r.pick(MODIFIERS)], () => {
        for (let i = r.int(1, 3); i > 0; i--) model.key(r.pick(ARROWS));
      });
    }],
    [notHeld.length ? 1 : 0, () => model.down(r.pick(notHeld))],
    [model.mods.size ? 1.5 : 0, () => model.up(r.pick([...model.mods]))],
    [free ? 4 : 0, () => model.holding(r.chance(0.4) ? ['Shift'] : [], () => model.drag(1))],
    [free ? 1 : 0, () => model.drag(1, { leave: true })],
    [free ? 1 : 0, () => model.holding([r.pick(['Ctrl', 'Alt'])], () => model.drag(1))],
    [free ? 1 : 0, () => model.drag(r.pick([2, 3]))],
    [pressable.length && (free || model.inside()) ? 1 : 0, () => model.press(r.pick(pressable), ...model.somewhere())],
    [free ? 0 : 3, () => model.motions(r.int(1, 8), { leave: r.chance(0.2) })],
    [releasable.length ? 2 : 0, () => model.release(r.pick(releasable))],
    [free ? 0.5 : 0, () => model.motions(r.int(1, 4), { reach: 200 })],
  ];
}

// The script of `seed`: `steps` random steps, then one that lets go of
// whatever is still held; an array of steps, each an array of lines.
export function randomScript(seed, steps, listed = controlKeys()) {
  const random = new Random(seed);
  const model = new Model(random);
  const unlisted = unlistedKeys(listed);
  const script = [];
  for (let i = 0; i < steps; i++) {
    model.lines = [];
    random.weighted(stepKinds(model, listed, unlisted))();
    script.push(model.lines);
  }
  model.lines = [];
  [...model.buttons].forEach((b) => model.release(b));
  [...model.mods].forEach((m) => model.up(m));
  script.push(model.lines);
  return script;
}

// The first `count` lines of the steps, closed with ENDING: what a case's
// `lines` hold (the players add Escape).
export function prefixLines(script, count) {
  return [...script.flat().slice(0, count), ...ENDING];
}

// The shortest prefix of `script` (steps of lines, failing whole) for which
// `fails(count)` still resolves true, `count` the number of the script's
// lines kept (closed with ENDING by the caller, see prefixLines): by whole steps, bisecting on the
// first failing step count, then line by line down through that step.
// Resolves to {lines, count, replays}: the lines (closed with ENDING), how
// many of the script's lines they keep, and how many prefixes were played.
export async function shortestFailingPrefix(script, fails) {
  const ends = [];
  script.reduce((sum, step) => (ends.push(sum + step.length), sum + step.length), 0);
  let replays = 0;
  const tried = new Map();
  const failsAt = async (count) => {
    if (!tried.has(count)) {
      replays++;
      tried.set(count, await fails(count));
    }
    return tried.get(count);
  };
  // Steps: `low` steps pass (none is taken to), `high` fail.
  let low = 0;
  let high = script.length;
  tried.set(ends[high - 1], true);
  while (high - low > 1) {
    const middle = Math.floor((low + high) / 2);
    if (await failsAt(ends[middle - 1])) high = middle;
    else low = middle;
  }
  // Lines: down from the end of the first failing step to the end of the
  // last passing one, while the prefix still fails.
  const start = low === 0 ? 0 : ends[low - 1];
  let count = ends[high - 1];
  while (count > start && (await failsAt(count - 1))) count--;
  return { lines: prefixLines(script, count), count, replays };
}

// A prefix as a case for web/tests/cases.mjs.
export function caseText(name, lines) {
  const quoted = lines.map((line) => `      '${line.replace(/\\/g, '\\\\').replace(/'/g, "\\'")}',`);
  return ['  {', `    name: '${name}',`, '    lines: [', ...quoted, '    ],', '  },'].join('\n');
}
