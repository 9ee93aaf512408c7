// The page's history as a link and back: the inputs the GLUT layer delivered
// to the program (web/glut/glut.js records them), written into the URL's
// fragment and read back strictly, so that a link that is not a history the
// page made never reaches the program. Also how a history splits into
// actions (undo steps) and how it reads as an input script for the desktop
// player (tools/play_desktop.cpp). A plain script with no DOM: the page
// loads it before history.js, and the tests run it under node
// (web/tests/history-code.test.mjs).
//
// An event is an array, as glut.js hands it over:
//   ['M', x, y]                      motion callback (a button held)
//   ['B', button, state, x, y, mods] mouse callback (state 0 down, 1 up)
//   ['K', byte, x, y, mods]          keyboard callback
//   ['S', key, x, y, mods]           special callback (a GLUT key pressed)
//   ['U', key, x, y, mods]           special-up callback
//   ['D']                            display callback (a frame drawn)
// mods are GLUT_ACTIVE_* bits (1 Shift, 2 Ctrl, 4 Alt, 8 Meta); positions
// are window pixels. An "input" is any event but 'D'.
//
// The fragment, format 1:  #v1.PAYLOAD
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
//   0000 0000               a display callback after anything but a motion
// mmmm are the modifiers; every other first byte is refused. Varints are
// at most 3 bytes and minimal; zigzag maps 0, -1, 1, -2 ... to 0, 1, 2, 3 ...
//
// What is refused, each with its reason: anything but the shape above; a
// format other than 1; a payload with characters outside base64url, or cut
// inside a record; more than MAX_INPUTS inputs claimed; a count of inputs
// other than the records hold; a position outside -RANGE..RANGE-1 either
// way; a button, key or modifier GLUT does not have; a motion with no
// button held, a press of a held button or a release of one not held; two
// display callbacks in a row; any input after Escape (the keyboard byte 27
// ends the program); a history that ends with a button held without an
// Escape; a fragment longer than MAX_LENGTH characters, refused unread.
const code = (function () {
  var VERSION = 1;
  var MAX_INPUTS = 20000;
  var RANGE = 8192;
  var SHIFT = 1;
  var CTRL = 2;
  // The most bytes an input and a display after it can take (a key: 1 + 1
  // + two 3-byte varints, and 1), and so the longest fragment a history of
  // MAX_INPUTS inputs can make.
  var MAX_RECORD = 9;
  var MAX_BYTES = 3 + MAX_INPUTS * MAX_RECORD + 1;
  var PREFIX = 'v' + VERSION + '.';
  var MAX_LENGTH = 8 + Math.ceil((MAX_BYTES * 4) / 3);
  var ESCAPE = 27;
  var ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  var VALUES = (function () {
    var values = new Int16Array(128).fill(-1);
    for (var i = 0; i < 64; i++) values[ALPHABET.charCodeAt(i)] = i;
    return values;
  })();

  function validKey(k) {
    return (k >= 1 && k <= 12) || (k >= 100 && k <= 119);
  }

  // ---- writing ----

  function Writer() {
    this.bytes = [];
  }
  Writer.prototype.byte = function (b) {
    this.bytes.push(b);
  };
  Writer.prototype.varint = function (n) {
    while (n >= 0x80) {
      this.bytes.push((n & 0x7f) | 0x80);
      n >>>= 7;
    }
    this.bytes.push(n);
  };
  Writer.prototype.signed = function (n) {
    this.varint(n >= 0 ? 2 * n : -2 * n - 1);
  };

  function base64url(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 3) {
      var n = (bytes[i] << 16) | ((bytes[i + 1] || 0) << 8) | (bytes[i + 2] || 0);
      var chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
      for (var j = 0; j < chars; j++) s += ALPHABET[(n >>> (18 - 6 * j)) & 63];
    }
    return s;
  }

  // The fragment (without '#') for `events`, a history the page recorded.
  function encode(events) {
    var w = new Writer();
    var inputs = 0;
    events.forEach(function (e) {
      if (e[0] !== 'D') inputs++;
    });
    w.varint(inputs);
    var x = 0;
    var y = 0;
    for (var i = 0; i < events.length; i++) {
      var e = events[i];
      var kind = e[0];
      if (kind === 'D') {
        w.byte(0);
        continue;
      }
      var at = kind === 'M' ? 1 : kind === 'B' ? 3 : 2;
      var dx = e[at] - x;
      var dy = e[at + 1] - y;
      x = e[at];
      y = e[at + 1];
      if (kind === 'M') {
        var next = events[i + 1];
        var frame = next && next[0] === 'D' ? 1 : 0;
        if (frame) i++;
        if (dx >= -4 && dx <= 3 && dy >= -4 && dy <= 3) {
          w.byte(0x80 | (frame << 6) | ((dx + 4) << 3) | (dy + 4));
        } else if (dx >= -32 && dx <= 31 && dy >= -32 && dy <= 31) {
          var payload = ((dx + 32) << 6) | (dy + 32);
          w.byte(0x40 | (frame << 4) | (payload >> 8));
          w.byte(payload & 0xff);
        } else {
          w.byte(0x60 | frame);
          w.signed(dx);
          w.signed(dy);
        }
        continue;
      }
      var tag = {B: 0x70, K: 0x10, S: 0x20, U: 0x30}[kind];
      w.byte(tag | e[e.length - 1]);
      w.byte(kind === 'B' ? e[1] * 2 + e[2] : e[1]);
      w.signed(dx);
      w.signed(dy);
    }
    return PREFIX + base64url(w.bytes);
  }

  // ---- reading ----

  function Refused(reason) {
    this.reason = reason;
  }

  function fromBase64url(text) {
    if (text.length % 4 === 1) throw new Refused('its length is not one base64url can have');
    var bytes = new Uint8Array(Math.floor((text.length * 6) / 8));
    var acc = 0;
    var bits = 0;
    var n = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      var v = c < 128 ? VALUES[c] : -1;
      if (v < 0) throw new Refused('character ' + (i + 1) + ' of its data is not base64url');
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

  function Reader(bytes) {
    this.bytes = bytes;
    this.at = 0;
  }
  Reader.prototype.more = function () {
    return this.at < this.bytes.length;
  };
  Reader.prototype.byte = function () {
    if (this.at >= this.bytes.length) throw new Refused('it is cut short in the middle of an input');
    return this.bytes[this.at++];
  };
  Reader.prototype.varint = function () {
    var n = 0;
    for (var i = 0; i < 3; i++) {
      var b = this.byte();
      n |= (b & 0x7f) << (7 * i);
      if (!(b & 0x80)) {
        if (i > 0 && b === 0) throw new Refused('it holds a number written longer than it needs');
        return n;
      }
    }
    throw new Refused('it holds a number too large for a history');
  };
  Reader.prototype.signed = function () {
    var n = this.varint();
    return n & 1 ? -(n + 1) / 2 : n / 2;
  };

  // {events} for a fragment (with or without its '#'), or {error: why}.
  function decode(fragment) {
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
      throw new Refused('it is ' + fragment.length + ' characters long, more than the ' + MAX_LENGTH +
        ' a history of at most ' + MAX_INPUTS + ' inputs can take');
    }
    var shape = /^v(\d{1,9})\.([^]*)$/.exec(fragment);
    if (!shape) throw new Refused('it does not start with a format number (v1.)');
    var version = Number(shape[1]);
    if (version !== VERSION) {
      throw new Refused(version > VERSION
        ? 'it was made by a newer page (format ' + version + '; this page reads format ' + VERSION + ')'
        : 'format ' + version + ' is not one this page reads (format ' + VERSION + ')');
    }
    var r = new Reader(fromBase64url(shape[2]));
    var claimed = r.varint();
    if (claimed > MAX_INPUTS) {
      throw new Refused('it claims ' + claimed + ' inputs, more than the limit of ' + MAX_INPUTS);
    }
    var events = [];
    var inputs = 0;
    var x = 0;
    var y = 0;
    var held = 0; // buttons held, a bit each
    var ended = false;
    var input = function (event) {
      if (ended) throw new Refused('it has inputs after Escape, which ends the program');
      if (inputs === claimed) throw new Refused('it holds more inputs than the ' + claimed + ' it claims');
      inputs++;
      events.push(event);
    };
    var moveBy = function (dx, dy) {
      x += dx;
      y += dy;
      if (x < -RANGE || x >= RANGE || y < -RANGE || y >= RANGE) {
        throw new Refused('a position (' + x + ', ' + y + ') lies far outside the window');
      }
    };
    var display = function () {
      var last = events[events.length - 1];
      if (last && last[0] === 'D') throw new Refused('it has two frames in a row');
      events.push(['D']);
    };
    var motion = function (frame) {
      if (!held) throw new Refused('it has a motion with no button held');
      input(['M', x, y]);
      if (frame) events.push(['D']);
    };
    while (r.more()) {
      var t = r.byte();
      var high = t >> 4;
      if (t >= 0x80) {
        moveBy(((t >> 3) & 7) - 4, (t & 7) - 4);
        motion((t >> 6) & 1);
      } else if (high === 4 || high === 5) {
        var payload = ((t & 15) << 8) | r.byte();
        moveBy((payload >> 6) - 32, (payload & 63) - 32);
        motion(high & 1);
      } else if (t === 0x60 || t === 0x61) {
        moveBy(r.signed(), r.signed());
        motion(t & 1);
      } else if (t === 0) {
        display();
      } else if (high >= 1 && high <= 3 || high === 7) {
        var kind = high === 7 ? 'B' : ['', 'K', 'S', 'U'][high];
        var mods = t & 15;
        var value = r.byte();
        moveBy(r.signed(), r.signed());
        if (kind === 'B') {
          var button = value >> 1;
          var state = value & 1;
          if (button > 8) throw new Refused('it has a mouse button (' + button + ') GLUT does not have');
          var bit = 1 << button;
          if (state === 0 && held & bit) throw new Refused('it presses a button already held');
          if (state === 1 && !(held & bit)) throw new Refused('it releases a button not held');
          held ^= bit;
          input(['B', button, state, x, y, mods]);
        } else {
          if (kind !== 'K' && !validKey(value)) throw new Refused('it has a key (' + value + ') GLUT does not have');
          input([kind, value, x, y, mods]);
          if (kind === 'K' && value === ESCAPE) ended = true;
        }
      } else {
        throw new Refused('byte ' + r.at + ' of its data is no input of format ' + VERSION);
      }
    }
    if (inputs !== claimed) throw new Refused('it claims ' + claimed + ' inputs but holds ' + inputs);
    if (held && !ended) throw new Refused('it ends with a button still held');
    return events;
  }

  // ---- actions ----

  // Where each action starts: the index of each input that comes while no
  // button or key is held, but for a key's press right after its own
  // release (auto-repeat: the same key held on). Displays before the first
  // input belong to the first action. A keyboard callback is a press with
  // no release of its own: held only while something else is.
  function Grouper() {
    this.buttons = 0;
    this.keys = {};
    this.keysHeld = 0;
    this.last = null;
  }
  // True when `e` (the event at `index`) starts an action.
  Grouper.prototype.add = function (e) {
    var kind = e[0];
    if (kind === 'D') return false;
    var free = !this.buttons && !this.keysHeld;
    var repeat = kind === 'S' && this.last && this.last[0] === 'U' && this.last[1] === e[1];
    this.last = e;
    if (kind === 'B' && e[2] === 0) this.buttons |= 1 << e[1];
    if (kind === 'B' && e[2] === 1) this.buttons &= ~(1 << e[1]);
    if (kind === 'S' && !this.keys[e[1]]) {
      this.keys[e[1]] = true;
      this.keysHeld++;
    }
    if (kind === 'U' && this.keys[e[1]]) {
      delete this.keys[e[1]];
      this.keysHeld--;
    }
    return free && !repeat;
  };
  Grouper.prototype.idle = function () {
    return !this.buttons && !this.keysHeld;
  };

  function actionStarts(events) {
    var g = new Grouper();
    var starts = [];
    events.forEach(function (e, i) {
      if (g.add(e)) starts.push(i);
    });
    return starts;
  }

  // ---- the desktop's input script ----

  var SPECIAL_NAMES = {
    100: 'Left', 101: 'Up', 102: 'Right', 103: 'Down', 104: 'Page_Up', 105: 'Page_Down', 106: 'Home',
    107: 'End', 108: 'Insert', 109: 'Num_Lock', 110: 'KP_Begin', 111: 'KP_Delete', 112: 'Shift',
    113: 'Shift_R', 114: 'Ctrl', 115: 'Control_R', 116: 'Alt', 117: 'Alt_R', 118: 'Super_L', 119: 'Super_R',
  };
  // The script's names of keys whose character is not their name.
  var CHARACTER_NAMES = {32: 'space', 13: 'Return', 8: 'BackSpace', 9: 'Tab', 27: 'Escape', 127: 'Delete'};
  // Characters typed with Shift on a US keyboard, by the key that types them.
  var SHIFTED = {'!': '1', '@': '2', '#': '3', $: '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9', ')': '0',
    _: '-', '+': '=', '{': '[', '}': ']', '|': '\\', ':': ';', '"': "'", '<': ',', '>': '.', '?': '/', '~': '`'};
  // With Ctrl held, the keys whose control characters X makes.
  var CONTROL_KEYS = {0: 'space', 27: '3', 28: '4', 29: '5', 30: '6', 31: '7'};

  // The key that types byte `c` with `mods` held, as a script's key name
  // and whether it needs Shift, or null when no key of a US keyboard does.
  function keyFor(c, mods) {
    if (CHARACTER_NAMES[c] && !(mods & CTRL && c === 27)) return [CHARACTER_NAMES[c], false];
    if (mods & CTRL && c < 32) {
      if (c >= 1 && c <= 26) return [String.fromCharCode(c + 96), false];
      return CONTROL_KEYS.hasOwnProperty(c) ? [CONTROL_KEYS[c], false] : null;
    }
    if (c < 33 || c > 126) return null;
    var ch = String.fromCharCode(c);
    if (/[A-Z]/.test(ch)) return [ch.toLowerCase(), true];
    if (SHIFTED.hasOwnProperty(ch)) return [SHIFTED[ch], true];
    return [ch, false];
  }

  // The history as an input script for tools/play_desktop.cpp: the same
  // callbacks from real X input. Modifier keys are the page's own Shift,
  // Ctrl and Alt presses (GLUT's special keys 112..119); a character that
  // needs Shift and has none held is typed as the script's capital or with
  // Shift pressed around it. The desktop may draw frames the page did not
  // between two inputs; only a key typed mid-drag between a motion and its
  // frame could tell.
  function script(events) {
    var lines = ['# transform-viewer: a history saved by the page, for tools/play_desktop.cpp'];
    var x = null;
    var y = null;
    var buttons = 0;
    var shift = 0; // Shift keys held, per the history
    var moveTo = function (px, py) {
      if (px === x && py === y) return;
      if (!buttons) lines.push('move ' + px + ' ' + py);
      x = px;
      y = py;
    };
    for (var i = 0; i < events.length; i++) {
      var e = events[i];
      var next = events[i + 1];
      var framed = next && next[0] === 'D';
      switch (e[0]) {
        case 'D':
          lines.push('frame');
          break;
        case 'M':
          lines.push((framed ? 'drag ' : 'move ') + e[1] + ' ' + e[2]);
          x = e[1];
          y = e[2];
          if (framed) i++;
          break;
        case 'B':
          lines.push((e[2] === 0 ? 'press ' : 'release ') + (e[1] + 1) + ' ' + e[3] + ' ' + e[4]);
          x = e[3];
          y = e[4];
          buttons ^= 1 << e[1];
          break;
        case 'S':
        case 'U': {
          moveTo(e[2], e[3]);
          var name = e[1] <= 12 ? 'F' + e[1] : SPECIAL_NAMES[e[1]];
          lines.push((e[0] === 'S' ? 'keydown ' : 'keyup ') + name);
          if (e[1] === 112 || e[1] === 113) shift += e[0] === 'S' ? 1 : -1;
          break;
        }
        case 'K': {
          moveTo(e[2], e[3]);
          var key = keyFor(e[1], e[4]);
          if (!key) {
            lines.push('# byte ' + e[1] + ' here: no key of a US keyboard types it');
          } else if (!key[1] || shift > 0) {
            lines.push('key ' + key[0]);
          } else if (/^[a-z]$/.test(key[0])) {
            lines.push('key ' + key[0].toUpperCase());
          } else {
            lines.push('keydown Shift', 'key ' + key[0], 'keyup Shift');
          }
          break;
        }
      }
    }
    return lines.join('\n') + '\n';
  }

  return {
    VERSION: VERSION,
    MAX_INPUTS: MAX_INPUTS,
    MAX_LENGTH: MAX_LENGTH,
    RANGE: RANGE,
    encode: encode,
    decode: decode,
    actionStarts: actionStarts,
    Grouper: Grouper,
    script: script,
  };
})();

export const {VERSION, MAX_INPUTS, MAX_LENGTH, RANGE, encode, decode, actionStarts, Grouper, script} = code;
