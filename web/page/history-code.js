// The page's history as a link and back: the inputs the GLUT layer delivered
// to the program (web/glut/glut.js records them), written into the URL's
// fragment and read back strictly, so that a link that is not a history the
// page made never reaches the program. Also how a history splits into
// actions (undo steps) and how it reads as an input script for the desktop
// player (tools/play_desktop.cpp). An ES module with no DOM: history.js
// imports it, and so do the tests under node (web/tests/history-code.test.mjs)
// and the history's bench.
//
// An event is an array, as glut.js hands it over:
//   ['M', x, y]                      motion callback (a button held)
//   ['B', button, state, x, y, mods] mouse callback (state 0 down, 1 up)
//   ['K', byte, x, y, mods]          keyboard callback
//   ['S', key, x, y, mods]           special callback (a GLUT key pressed)
//   ['U', key, x, y, mods]           special-up callback
//   ['D']                            display callback (a frame drawn)
// mods are GLUT_ACTIVE_* bits (1 Shift, 2 Ctrl, 4 Alt, 8 Meta); positions
// are window pixels. An "input" is any event but 'D'. A press the browser
// made by auto-repeat, a key held down, carries REPEAT after its mods:
// ['K', byte, x, y, mods, 1] and ['S', key, x, y, mods, 1] (GLUT on X sends
// each repeat of a special key as a release and a press, so a held arrow is
// S, U, S+, U, S+ ... U, each S+ a repeat).
//
// The fragment, format 2:  #v2.PAYLOAD
// PAYLOAD is base64url (RFC 4648 section 5: A-Z a-z 0-9 - _, no padding,
// unused bits zero) of these bytes:
//   the number of inputs, an unsigned LEB128 varint (at most MAX_INPUTS);
//   then one record an event, positions as the change from the previous
//   event's position (the first from 0, 0):
//   1F xxx yyy         a motion by dx, dy in -4..3 (stored + 4)
//   010F xxxx + byte   a motion by dx, dy in -32..31: 12 bits, (dx + 32) << 6 | (dy + 32)
//   0110 000F + dx dy  any other motion; dx, dy zigzag varints
//                      F set: a display callback followed the motion
//   0111 mmmm + b + dx dy   mouse: b = button * 2 + state (button 0..8)
//   0001 mmmm + c + dx dy   keyboard: c the byte
//   0010 mmmm + k + dx dy   special, k the GLUT key (1..12, 100..119)
//   0011 mmmm + k + dx dy   special up
//   0110 0010 + a keyboard or special record: that press, auto-repeated
//   0110 0011          the auto-repeat of the last input's key press, in the
//                      same place with the same mods: after a keyboard
//                      callback the same byte again; after a special press
//                      its release and the press again (two inputs)
//   0000 0000               a display callback after anything but a motion
// mmmm are the modifiers; every other first byte is refused. Varints are
// at most 3 bytes and minimal; zigzag maps 0, -1, 1, -2 ... to 0, 1, 2, 3 ...
//
// Format 1 (#v1.), the links pages made before presses carried the
// auto-repeat flag, is format 2 without its two repeat records. A page read
// every special press right after its own release as auto-repeat then, so
// such a press of a format 1 link reads as one with REPEAT set: its actions
// stay what they were.
//
// What is refused, each with its reason: anything but the shape above; a
// format other than 1 or 2; a payload with characters outside base64url, or
// cut inside a record; more than MAX_INPUTS inputs claimed; a count of
// inputs other than the records hold; a position outside -RANGE..RANGE-1
// either way; a button, key or modifier GLUT does not have; a motion with no
// button held, a press of a held button or a release of one not held; two
// display callbacks in a row; a repeat of a key with no key press before it;
// any input after Escape (the keyboard byte 27 ends the program); a history
// that ends with a button held without an Escape; a fragment longer than
// MAX_LENGTH characters, refused unread.

export const VERSION = 2;
// The oldest format this page still reads.
export const OLDEST_VERSION = 1;
export const MAX_INPUTS = 20000;
export const RANGE = 8192;
// The flag after a press's mods: the browser's auto-repeat made it.
export const REPEAT = 1;
const CTRL = 2;
// The most bytes an input and a display after it can take (an auto-repeated
// key: 1 + 1 + 1 + two 3-byte varints, and 1), and so the longest fragment a
// history of MAX_INPUTS inputs can make.
const MAX_RECORD = 10;
const MAX_BYTES = 3 + MAX_INPUTS * MAX_RECORD + 1;
const PREFIX = `v${VERSION}.`;
export const MAX_LENGTH = 8 + Math.ceil((MAX_BYTES * 4) / 3);
const ESCAPE = 27;
// The formats read, in words: "formats 1 and 2".
const READS = `formats ${Array.from({length: VERSION - OLDEST_VERSION + 1}, (_, i) => OLDEST_VERSION + i).join(', ')
  .replace(/, (\d+)$/, ' and $1')}`;
const REPEATED = 0x62; // the record prefix: the press after it auto-repeated
const AGAIN = 0x63; // the record: the last key press auto-repeated in place
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const VALUES = (() => {
  const values = new Int16Array(128).fill(-1);
  for (let i = 0; i < 64; i++) values[ALPHABET.charCodeAt(i)] = i;
  return values;
})();

function validKey(k) {
  return (k >= 1 && k <= 12) || (k >= 100 && k <= 119);
}

// The modifiers of an input event (not a motion).
const modsOf = (e) => (e[0] === 'B' ? e[5] : e[4]);
const repeated = (e) => e[5] === REPEAT && (e[0] === 'K' || e[0] === 'S');

// ---- writing ----

class Writer {
  constructor() {
    this.bytes = [];
  }

  byte(b) {
    this.bytes.push(b);
  }

  varint(n) {
    while (n >= 0x80) {
      this.bytes.push((n & 0x7f) | 0x80);
      n >>>= 7;
    }
    this.bytes.push(n);
  }

  signed(n) {
    this.varint(n >= 0 ? 2 * n : -2 * n - 1);
  }
}

function base64url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 3) {
    const n = (bytes[i] << 16) | ((bytes[i + 1] || 0) << 8) | (bytes[i + 2] || 0);
    const chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
    for (let j = 0; j < chars; j++) s += ALPHABET[(n >>> (18 - 6 * j)) & 63];
  }
  return s;
}

// `e` a press of the same key as `last`, in the same place with the same mods.
const samePress = (e, last) => last && e[1] === last[1] && e[2] === last[2] && e[3] === last[3] && e[4] === last[4];

// The fragment (without '#') for `events`, a history the page recorded.
export function encode(events) {
  const w = new Writer();
  let inputs = 0;
  for (const e of events) if (e[0] !== 'D') inputs++;
  w.varint(inputs);
  let x = 0;
  let y = 0;
  let last = null; // the last input written
  for (let i = 0; i < events.length; i++) {
    const e = events[i];
    const kind = e[0];
    if (kind === 'D') {
      w.byte(0);
      continue;
    }
    const at = kind === 'M' ? 1 : kind === 'B' ? 3 : 2;
    const dx = e[at] - x;
    const dy = e[at + 1] - y;
    if (kind === 'M') {
      x = e[at];
      y = e[at + 1];
      last = e;
      const next = events[i + 1];
      const frame = next && next[0] === 'D' ? 1 : 0;
      if (frame) i++;
      if (dx >= -4 && dx <= 3 && dy >= -4 && dy <= 3) {
        w.byte(0x80 | (frame << 6) | ((dx + 4) << 3) | (dy + 4));
      } else if (dx >= -32 && dx <= 31 && dy >= -32 && dy <= 31) {
        const payload = ((dx + 32) << 6) | (dy + 32);
        w.byte(0x40 | (frame << 4) | (payload >> 8));
        w.byte(payload & 0xff);
      } else {
        w.byte(0x60 | frame);
        w.signed(dx);
        w.signed(dy);
      }
      continue;
    }
    // A held key's repeats in one byte each: a keyboard press again, or a
    // special key's release and press again, where it was last pressed.
    if (last && (last[0] === 'K' || last[0] === 'S')) {
      const next = events[i + 1];
      if (kind === 'K' && last[0] === 'K' && repeated(e) && samePress(e, last)) {
        w.byte(AGAIN);
        last = e;
        continue;
      }
      if (kind === 'U' && last[0] === 'S' && e.length === 5 && samePress(e, last) && next && next[0] === 'S' &&
        repeated(next) && samePress(next, last)) {
        w.byte(AGAIN);
        last = next;
        i++;
        continue;
      }
    }
    x = e[at];
    y = e[at + 1];
    last = e;
    if (repeated(e)) w.byte(REPEATED);
    const tag = {B: 0x70, K: 0x10, S: 0x20, U: 0x30}[kind];
    w.byte(tag | modsOf(e));
    w.byte(kind === 'B' ? e[1] * 2 + e[2] : e[1]);
    w.signed(dx);
    w.signed(dy);
  }
  return PREFIX + base64url(w.bytes);
}

// ---- reading ----

class Refused {
  constructor(reason) {
    this.reason = reason;
  }
}

function fromBase64url(text) {
  if (text.length % 4 === 1) throw new Refused('its length is not one base64url can have');
  const bytes = new Uint8Array(Math.floor((text.length * 6) / 8));
  let acc = 0;
  let bits = 0;
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const v = c < 128 ? VALUES[c] : -1;
    if (v < 0) throw new Refused(`character ${i + 1} of its data is not base64url`);
    acc = ((acc << 6) | v) & 0xfff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[n++] = (acc >> bits) & 0xff;
    }
  }
  if (acc & ((1 << bits) - 1)) throw new Refused('its last character has bits set past the data');
  return bytes;
}

class Reader {
  constructor(bytes) {
    this.bytes = bytes;
    this.at = 0;
  }

  more() {
    return this.at < this.bytes.length;
  }

  byte() {
    if (this.at >= this.bytes.length) throw new Refused('it is cut short in the middle of an input');
    return this.bytes[this.at++];
  }

  varint() {
    let n = 0;
    for (let i = 0; i < 3; i++) {
      const b = this.byte();
      n |= (b & 0x7f) << (7 * i);
      if (!(b & 0x80)) {
        if (i > 0 && b === 0) throw new Refused('it holds a number written longer than it needs');
        return n;
      }
    }
    throw new Refused('it holds a number too large for a history');
  }

  signed() {
    const n = this.varint();
    return n & 1 ? -(n + 1) / 2 : n / 2;
  }
}

// {events} for a fragment (with or without its '#'), or {error: why}.
export function decode(fragment) {
  try {
    return {events: read(fragment)};
  } catch (e) {
    if (e instanceof Refused) return {error: e.reason};
    throw e;
  }
}

function read(fragment) {
  if (typeof fragment !== 'string') throw new Refused('it is not text');
  if (fragment.charAt(0) === '#') fragment = fragment.slice(1);
  if (fragment.length > MAX_LENGTH) {
    throw new Refused(`it is ${fragment.length} characters long, more than the ${MAX_LENGTH}` +
      ` a history of at most ${MAX_INPUTS} inputs can take`);
  }
  const shape = /^v(\d{1,9})\.([^]*)$/.exec(fragment);
  if (!shape) throw new Refused(`it does not start with a format number (v${VERSION}.)`);
  const version = Number(shape[1]);
  if (version > VERSION) {
    throw new Refused(`it was made by a newer page (format ${version}; this page reads ${READS})`);
  }
  if (version < OLDEST_VERSION) throw new Refused(`format ${version} is not one this page reads (${READS})`);
  const r = new Reader(fromBase64url(shape[2]));
  const claimed = r.varint();
  if (claimed > MAX_INPUTS) {
    throw new Refused(`it claims ${claimed} inputs, more than the limit of ${MAX_INPUTS}`);
  }
  const events = [];
  let inputs = 0;
  let x = 0;
  let y = 0;
  let held = 0; // buttons held, a bit each
  let ended = false;
  let last = null; // the last input read
  const input = (event) => {
    if (ended) throw new Refused('it has inputs after Escape, which ends the program');
    if (inputs === claimed) throw new Refused(`it holds more inputs than the ${claimed} it claims`);
    inputs++;
    events.push(event);
    last = event;
  };
  const moveBy = (dx, dy) => {
    x += dx;
    y += dy;
    if (x < -RANGE || x >= RANGE || y < -RANGE || y >= RANGE) {
      throw new Refused(`a position (${x}, ${y}) lies far outside the window`);
    }
  };
  const display = () => {
    const before = events[events.length - 1];
    if (before && before[0] === 'D') throw new Refused('it has two frames in a row');
    events.push(['D']);
  };
  const motion = (frame) => {
    if (!held) throw new Refused('it has a motion with no button held');
    input(['M', x, y]);
    if (frame) events.push(['D']);
  };
  const unknown = () => new Refused(`byte ${r.at} of its data is no input of format ${version}`);
  // A keyboard, special or special-up record after its first byte `t`.
  const key = (t, repeat) => {
    const kind = ['', 'K', 'S', 'U'][t >> 4];
    const mods = t & 15;
    const value = r.byte();
    moveBy(r.signed(), r.signed());
    if (kind !== 'K' && !validKey(value)) throw new Refused(`it has a key (${value}) GLUT does not have`);
    // Format 1 had no flag: a special press right after its own release
    // was taken for auto-repeat.
    if (version === 1 && kind === 'S' && last && last[0] === 'U' && last[1] === value) repeat = true;
    input(repeat ? [kind, value, x, y, mods, REPEAT] : [kind, value, x, y, mods]);
    if (kind === 'K' && value === ESCAPE) ended = true;
  };
  while (r.more()) {
    const t = r.byte();
    const high = t >> 4;
    if (t >= 0x80) {
      moveBy(((t >> 3) & 7) - 4, (t & 7) - 4);
      motion((t >> 6) & 1);
    } else if (high === 4 || high === 5) {
      const payload = ((t & 15) << 8) | r.byte();
      moveBy((payload >> 6) - 32, (payload & 63) - 32);
      motion(high & 1);
    } else if (t === 0x60 || t === 0x61) {
      moveBy(r.signed(), r.signed());
      motion(t & 1);
    } else if (t === 0) {
      display();
    } else if (high >= 1 && high <= 3) {
      key(t, false);
    } else if (high === 7) {
      const mods = t & 15;
      const value = r.byte();
      moveBy(r.signed(), r.signed());
      const button = value >> 1;
      const state = value & 1;
      if (button > 8) throw new Refused(`it has a mouse button (${button}) GLUT does not have`);
      const bit = 1 << button;
      if (state === 0 && held & bit) throw new Refused('it presses a button already held');
      if (state === 1 && !(held & bit)) throw new Refused('it releases a button not held');
      held ^= bit;
      input(['B', button, state, x, y, mods]);
    } else if (version >= 2 && t === REPEATED) {
      const next = r.byte();
      if (next >> 4 !== 1 && next >> 4 !== 2) throw unknown();
      key(next, true);
    } else if (version >= 2 && t === AGAIN) {
      if (!last || (last[0] !== 'K' && last[0] !== 'S')) throw new Refused('it repeats a key with no key press before it');
      const [kind, value, px, py, mods] = last;
      if (kind === 'S') input(['U', value, px, py, mods]);
      input([kind, value, px, py, mods, REPEAT]);
    } else {
      throw unknown();
    }
  }
  if (inputs !== claimed) throw new Refused(`it claims ${claimed} inputs but holds ${inputs}`);
  if (held && !ended) throw new Refused('it ends with a button still held');
  return events;
}

// ---- actions ----

// Where each action starts: the index of each input that comes while no
// button or key is held, but for a key's auto-repeat (a press with REPEAT
// set that comes right after its own key's release, for a special key, or
// its own press, for a keyboard callback): it joins the action it repeats.
// Displays before the first input belong to the first action. A keyboard
// callback is a press with no release of its own: held only while
// something else is.
export class Grouper {
  constructor() {
    this.buttons = 0;
    this.keys = new Set();
    this.last = null;
  }

  // True when `e`, the next event of the history, starts an action.
  add(e) {
    const kind = e[0];
    if (kind === 'D') return false;
    const free = this.idle();
    const last = this.last;
    const repeat = repeated(e) && last !== null && last[1] === e[1] && last[0] === (kind === 'S' ? 'U' : 'K');
    this.last = e;
    if (kind === 'B' && e[2] === 0) this.buttons |= 1 << e[1];
    if (kind === 'B' && e[2] === 1) this.buttons &= ~(1 << e[1]);
    if (kind === 'S') this.keys.add(e[1]);
    if (kind === 'U') this.keys.delete(e[1]);
    return free && !repeat;
  }

  idle() {
    return !this.buttons && this.keys.size === 0;
  }
}

export function actionStarts(events) {
  const g = new Grouper();
  const starts = [];
  events.forEach((e, i) => {
    if (g.add(e)) starts.push(i);
  });
  return starts;
}

// ---- the desktop's input script ----

const SPECIAL_NAMES = {
  100: 'Left', 101: 'Up', 102: 'Right', 103: 'Down', 104: 'Page_Up', 105: 'Page_Down', 106: 'Home',
  107: 'End', 108: 'Insert', 109: 'Num_Lock', 110: 'KP_Begin', 111: 'KP_Delete', 112: 'Shift',
  113: 'Shift_R', 114: 'Ctrl', 115: 'Control_R', 116: 'Alt', 117: 'Alt_R', 118: 'Super_L', 119: 'Super_R',
};
// The script's names of keys whose character is not their name.
const CHARACTER_NAMES = {32: 'space', 13: 'Return', 8: 'BackSpace', 9: 'Tab', 27: 'Escape', 127: 'Delete'};
// Characters typed with Shift on a US keyboard, by the key that types them.
const SHIFTED = {'!': '1', '@': '2', '#': '3', $: '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9', ')': '0',
  _: '-', '+': '=', '{': '[', '}': ']', '|': '\\', ':': ';', '"': "'", '<': ',', '>': '.', '?': '/', '~': '`'};
// With Ctrl held, the keys whose control characters X makes.
const CONTROL_KEYS = {0: 'space', 27: '3', 28: '4', 29: '5', 30: '6', 31: '7'};

// The key that types byte `c` with `mods` held, as a script's key name
// and whether it needs Shift, or null when no key of a US keyboard does.
function keyFor(c, mods) {
  if (CHARACTER_NAMES[c] && !(mods & CTRL && c === 27)) return [CHARACTER_NAMES[c], false];
  if (mods & CTRL && c < 32) {
    if (c >= 1 && c <= 26) return [String.fromCharCode(c + 96), false];
    return Object.hasOwn(CONTROL_KEYS, c) ? [CONTROL_KEYS[c], false] : null;
  }
  if (c < 33 || c > 126) return null;
  const ch = String.fromCharCode(c);
  if (/[A-Z]/.test(ch)) return [ch.toLowerCase(), true];
  if (Object.hasOwn(SHIFTED, ch)) return [SHIFTED[ch], true];
  return [ch, false];
}

// The history as an input script for tools/play_desktop.cpp: the same
// callbacks from real X input (a held key's auto-repeat as the releases and
// presses X makes of it). Modifier keys are the page's own Shift, Ctrl and
// Alt presses (GLUT's special keys 112..119); a character that needs Shift
// and has none held is typed as the script's capital or with Shift pressed
// around it. The desktop may draw frames the page did not between two
// inputs; only a key typed mid-drag between a motion and its frame could
// tell.
export function script(events) {
  const lines = ['# transform-viewer: a history saved by the page, for tools/play_desktop.cpp'];
  let x = null;
  let y = null;
  let buttons = 0;
  let shift = 0; // Shift keys held, per the history
  const moveTo = (px, py) => {
    if (px === x && py === y) return;
    if (!buttons) lines.push(`move ${px} ${py}`);
    x = px;
    y = py;
  };
  for (let i = 0; i < events.length; i++) {
    const e = events[i];
    const next = events[i + 1];
    const framed = next && next[0] === 'D';
    switch (e[0]) {
      case 'D':
        lines.push('frame');
        break;
      case 'M':
        lines.push(`${framed ? 'drag' : 'move'} ${e[1]} ${e[2]}`);
        x = e[1];
        y = e[2];
        if (framed) i++;
        break;
      case 'B':
        lines.push(`${e[2] === 0 ? 'press' : 'release'} ${e[1] + 1} ${e[3]} ${e[4]}`);
        x = e[3];
        y = e[4];
        buttons ^= 1 << e[1];
        break;
      case 'S':
      case 'U': {
        moveTo(e[2], e[3]);
        const name = e[1] <= 12 ? `F${e[1]}` : SPECIAL_NAMES[e[1]];
        lines.push(`${e[0] === 'S' ? 'keydown' : 'keyup'} ${name}`);
        if (e[1] === 112 || e[1] === 113) shift += e[0] === 'S' ? 1 : -1;
        break;
      }
      case 'K': {
        moveTo(e[2], e[3]);
        const key = keyFor(e[1], e[4]);
        if (!key) {
          lines.push(`# byte ${e[1]} here: no key of a US keyboard types it`);
        } else if (!key[1] || shift > 0) {
          lines.push(`key ${key[0]}`);
        } else if (/^[a-z]$/.test(key[0])) {
          lines.push(`key ${key[0].toUpperCase()}`);
        } else {
          lines.push('keydown Shift', `key ${key[0]}`, 'keyup Shift');
        }
        break;
      }
    }
  }
  return `${lines.join('\n')}\n`;
}
