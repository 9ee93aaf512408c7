// The history's link format (web/page/history-code.js) under node, no
// browser: random histories written and read back unchanged; the bad links
// of a table each refused with its reason; and a seeded fuzz run of some
// hundreds of thousands of fragments (random text, random bytes, and valid
// links cut, grown and with bytes changed), each of which must be read as a
// valid history or refused with a reason, never throw, and be done fast.
// Links of format 1, made before presses carried the browser's auto-repeat
// flag, read as they did, with the same actions. Also how a history splits
// into actions and how it reads as a script.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import * as code from '../page/history-code.js';

import { Random } from './support/random.mjs';

const { REPEAT } = code;

const FUZZ_SEED = 22;
const FUZZ_COUNT = 300000;

// A random history as the GLUT layer can deliver it: motions only with a
// button held, presses and releases paired, displays never two in a row,
// positions anywhere within the range, ending with no button held or with
// Escape; with `repeats`, keys held down that the browser repeats (a
// letter's press again, an arrow's release and press again, flagged as
// repeats) and, now and then, a flagged press anywhere.
function randomHistory(random, length, { repeats = true } = {}) {
  const events = [];
  let x = random.int(0, 639);
  let y = random.int(0, 479);
  let held = 0;
  const mods = () => (random.chance(0.7) ? 0 : random.int(0, 15));
  const display = () => {
    if (events.length && events[events.length - 1][0] !== 'D') events.push(['D']);
  };
  for (let i = 0; i < length; i++) {
    const reach = random.weighted([[6, 4], [3, 32], [1, 3000]]);
    if (held && random.chance(0.6)) {
      const nx = Math.max(-code.RANGE, Math.min(code.RANGE - 1, x + random.int(-reach, reach)));
      const ny = Math.max(-code.RANGE, Math.min(code.RANGE - 1, y + random.int(-reach, reach)));
      if (nx === x && ny === y) continue;
      [x, y] = [nx, ny];
      events.push(['M', x, y]);
      if (random.chance(0.8)) display();
      continue;
    }
    if (!held && random.chance(0.2)) {
      x = random.int(-50, 700);
      y = random.int(-50, 530);
    }
    const kind = random.weighted([[3, 'B'], [3, 'K'], [2, 'S'], [2, 'U'], [1, 'D'], [repeats ? 2 : 0, 'R']]);
    if (kind === 'R') {
      // A key held: its press, then repeats, now and then a frame between.
      const letter = random.chance(0.5);
      const value = letter ? random.int(32, 126) : random.pick([100, 101, 102, 103]);
      const m = mods();
      events.push([letter ? 'K' : 'S', value, x, y, m]);
      for (let k = random.int(1, 6); k > 0; k--) {
        if (random.chance(0.5)) display();
        if (!letter) events.push(['U', value, x, y, m]);
        events.push([letter ? 'K' : 'S', value, x, y, m, REPEAT]);
      }
      if (!letter) events.push(['U', value, x, y, m]);
    } else if (kind === 'D') {
      display();
    } else if (kind === 'B') {
      const button = random.int(0, 8);
      const bit = 1 << button;
      events.push(['B', button, held & bit ? 1 : 0, x, y, mods()]);
      held ^= bit;
    } else if (kind === 'K') {
      let c = random.int(0, 255);
      if (c === 27) c = 28;
      events.push(['K', c, x, y, mods()]);
      if (repeats && random.chance(0.1)) events[events.length - 1].push(REPEAT);
    } else {
      const key = random.chance(0.5) ? random.int(1, 12) : random.int(100, 119);
      events.push([kind, key, x, y, mods()]);
      if (repeats && kind === 'S' && random.chance(0.1)) events[events.length - 1].push(REPEAT);
    }
  }
  for (let button = 0; button < 9; button++) {
    if (held & (1 << button)) events.push(['B', button, 1, x, y, 0]);
  }
  if (random.chance(0.2)) events.push(['K', 27, x, y, mods()]);
  return events;
}

const plain = (value) => JSON.parse(JSON.stringify(value));

// Bytes as the fragment of format `version`.
function fragmentOf(bytes, version = 1) {
  return `v${version}.${Buffer.from(bytes).toString('base64url')}`;
}

describe('the history link format', () => {
  test('random histories are written and read back unchanged', () => {
    const random = new Random(1);
    for (let i = 0; i < 2000; i++) {
      const events = randomHistory(random, random.int(0, 300));
      const fragment = code.encode(events);
      assert.match(fragment, new RegExp(`^v${code.VERSION}\\.[A-Za-z0-9_-]*$`));
      const read = code.decode(`#${fragment}`);
      assert.equal(read.error, undefined, `history ${i}: ${read.error}`);
      assert.deepEqual(plain(read.events), events, `history ${i}`);
    }
  });

  test('the longest history a link holds fits the length limit, and one input more is refused', () => {
    // Repeated keys far apart: the records the format writes longest.
    const events = [];
    for (let i = 0; i < code.MAX_INPUTS; i++) {
      const far = i % 2 ? code.RANGE - 1 : -code.RANGE;
      events.push(['S', 101, far, far, 15, REPEAT], ['D']);
    }
    const fragment = code.encode(events);
    assert.ok(fragment.length <= code.MAX_LENGTH, `${fragment.length} > ${code.MAX_LENGTH}`);
    assert.equal(plain(code.decode(fragment)).events.length, events.length);
    events.push(['U', 101, 0, 0, 0]);
    assert.match(code.decode(code.encode(events)).error, /claims 20001 inputs, more than the limit of 20000/);
  });

  // Each bad link of the table, with the reason the page gives.
  const press = [0x70, 0, 0, 0]; // left button down at 0, 0
  const release = [0x70, 1, 0, 0];
  const BAD = [
    ['garbage', 'hello, world', /does not start with a format number/],
    ['not base64url', 'v1.AB+C', /character 3 of its data is not base64url/],
    ['an impossible length', 'v1.AAAAA', /length is not one base64url can have/],
    ['a future version', 'v3.AA', /made by a newer page \(format 3; this page reads formats 1 and 2\)/],
    ['a format before the first', 'v0.AA', /format 0 is not one this page reads \(formats 1 and 2\)/],
    ['truncated in a record', fragmentOf([2, ...press, 0x40]), /cut short in the middle of an input/],
    ['truncated before its count', 'v1.', /cut short/],
    ['a count that claims more inputs than it holds', fragmentOf([5, ...press, 0xc4, ...release]),
      /claims 5 inputs but holds 3/],
    ['a count that claims fewer', fragmentOf([1, ...press, ...release]), /holds more inputs than the 1 it claims/],
    ['more inputs than the limit', fragmentOf([0xa1, 0x9c, 0x01]), /claims 20001 inputs, more than the limit of 20000/],
    ['a count too large for a varint', fragmentOf([0xff, 0xff, 0xff, 0x7f]), /number too large/],
    ['a varint longer than it needs', fragmentOf([0x80, 0x00]), /number written longer than it needs/],
    ['a position far outside the window', fragmentOf([1, 0x10, 109, 0x80, 0x80, 0x01, 0]), /\(8192, 0\) lies far outside/],
    ['a position far outside, negative', fragmentOf([1, 0x10, 109, 0, 0x81, 0x80, 0x01]), /\(0, -8193\) lies far outside/],
    ['inputs after an Escape', fragmentOf([2, 0x10, 27, 0, 0, 0x10, 109, 0, 0]), /inputs after Escape/],
    ['a motion with no button held', fragmentOf([1, 0xc4]), /motion with no button held/],
    ['a release of a button not held', fragmentOf([1, ...release]), /releases a button not held/],
    ['a press of a button held', fragmentOf([3, ...press, ...press, ...release]), /presses a button already held/],
    ['a button GLUT does not have', fragmentOf([2, 0x70, 18, 0, 0, 0x70, 19, 0, 0]), /mouse button \(9\)/],
    ['a key GLUT does not have', fragmentOf([1, 0x20, 50, 0, 0]), /key \(50\) GLUT does not have/],
    ['two frames in a row', fragmentOf([2, ...press, 0xc4, 0, ...release]), /two frames in a row/],
    ['an unknown record', fragmentOf([1, 0x05]), /byte 2 of its data is no input of format 1/],
    ['an unknown record of format 2', fragmentOf([1, 0x64], 2), /byte 2 of its data is no input of format 2/],
    ['a repeat record in a link of format 1', fragmentOf([2, 0x10, 109, 0, 0, 0x63]), /byte 6 of its data is no input of format 1/],
    ['a repeat with no key press before it', fragmentOf([1, 0x63], 2), /repeats a key with no key press before it/],
    ['a repeat after a release', fragmentOf([3, 0x20, 101, 0, 0, 0x30, 101, 0, 0, 0x63], 2),
      /repeats a key with no key press before it/],
    ['a repeat flag before a mouse record', fragmentOf([1, 0x62, ...press], 2), /byte 3 of its data is no input of format 2/],
    ['a repeat flag before a release', fragmentOf([1, 0x62, 0x30, 101, 0, 0], 2), /byte 3 of its data is no input of format 2/],
    ['a repeat flag cut short', fragmentOf([1, 0x62], 2), /cut short in the middle of an input/],
    ['a repeated arrow past its count', fragmentOf([2, 0x20, 101, 0, 0, 0x63], 2), /holds more inputs than the 2 it claims/],
    ['a repeated Escape', fragmentOf([2, 0x10, 27, 0, 0, 0x63], 2), /inputs after Escape/],
    ['a drag never released', fragmentOf([2, ...press, 0xc4]), /ends with a button still held/],
    ['a fragment of megabytes', `v1.${'A'.repeat(4 << 20)}`,
      new RegExp(`4194307 characters long, more than the ${code.MAX_LENGTH} a history of at most 20000`)],
  ];
  test('bad links are refused, each with its reason', () => {
    for (const [name, fragment, reason] of BAD) {
      const started = process.hrtime.bigint();
      const read = code.decode(fragment);
      const ms = Number(process.hrtime.bigint() - started) / 1e6;
      assert.equal(read.events, undefined, name);
      assert.match(read.error, reason, name);
      assert.ok(ms < 1000, `${name}: ${ms} ms`);
    }
  });

  test(`fuzzed: ${FUZZ_COUNT} fragments from seed ${FUZZ_SEED} are read or refused, fast`, (t) => {
    const random = new Random(FUZZ_SEED);
    const valid = Array.from({ length: 200 }, () => code.encode(randomHistory(random, random.int(1, 200))));
    const BASE64URL = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
    const randomText = (n, alphabet) => Array.from({ length: n }, () => random.pick(alphabet)).join('');
    const mutate = (fragment, version) => {
      const bytes = [...Buffer.from(fragment.slice(3), 'base64url')];
      for (let k = random.int(1, 4); k > 0; k--) {
        const at = random.int(0, bytes.length);
        const how = random.int(0, 4);
        if (how === 0) bytes[at] = random.int(0, 255);
        else if (how === 1) bytes.splice(at, 0, random.int(0, 255));
        else if (how === 2) bytes.splice(at, random.int(1, 8));
        else if (how === 3) bytes.length = at;
        else bytes.splice(at, 0, ...bytes.slice(random.int(0, bytes.length), random.int(0, bytes.length)));
      }
      return fragmentOf(bytes.map((b) => b & 0xff), version);
    };
    const counts = { read: 0, refused: 0 };
    let slowest = 0;
    for (let i = 0; i < FUZZ_COUNT; i++) {
      let fragment;
      switch (i % 5) {
        case 0: fragment = randomText(random.int(0, 40), [...BASE64URL, '.', '#', '%', 'v', '1', '\u00e9', '\ud83d']); break;
        case 1: fragment = `v${random.int(0, 3)}.${randomText(random.int(0, 60), BASE64URL)}`; break;
        case 2: fragment = fragmentOf(Array.from({ length: random.int(0, 40) }, () => random.int(0, 255))); break;
        // Valid links mutated, read as either format.
        default: fragment = mutate(random.pick(valid), random.chance(0.7) ? code.VERSION : 1);
      }
      const started = process.hrtime.bigint();
      let read;
      try {
        read = code.decode(fragment);
      } catch (error) {
        assert.fail(`fragment ${JSON.stringify(fragment)} threw ${error.stack}`);
      }
      slowest = Math.max(slowest, Number(process.hrtime.bigint() - started) / 1e6);
      if (read.error !== undefined) {
        assert.equal(typeof read.error, 'string');
        assert.equal(read.events, undefined);
        counts.refused++;
        continue;
      }
      counts.read++;
      // What is read is a history the page could have made: it reads back
      // the same, and holds no more than the limit.
      const inputs = read.events.filter((e) => e[0] !== 'D').length;
      assert.ok(inputs <= code.MAX_INPUTS);
      assert.deepEqual(plain(code.decode(code.encode(read.events)).events), plain(read.events), fragment);
    }
    assert.ok(slowest < 1000, `the slowest took ${slowest} ms`);
    assert.ok(counts.read > 1000 && counts.refused > 1000, JSON.stringify(counts));
    t.diagnostic(`fuzz: ${FUZZ_COUNT} fragments, ${counts.read} read, ${counts.refused} refused, slowest ${slowest.toFixed(2)} ms`);
  });
});

// How pages grouped actions before presses carried the auto-repeat flag:
// a special press right after its own release joined the action it
// followed, as X's auto-repeat. Links of format 1 keep that grouping.
function startsBeforeTheFlag(events) {
  const starts = [];
  let buttons = 0;
  const keys = new Set();
  let last = null;
  events.forEach((e, i) => {
    if (e[0] === 'D') return;
    const repeat = e[0] === 'S' && last && last[0] === 'U' && last[1] === e[1];
    if (!buttons && keys.size === 0 && !repeat) starts.push(i);
    last = e;
    if (e[0] === 'B') buttons = e[2] === 0 ? buttons | (1 << e[1]) : buttons & ~(1 << e[1]);
    if (e[0] === 'S') keys.add(e[1]);
    if (e[0] === 'U') keys.delete(e[1]);
  });
  return starts;
}

const unflagged = (events) => events.map((e) => e.slice(0, e[0] === 'M' ? 3 : e[0] === 'D' ? 1 : e[0] === 'B' ? 6 : 5));

describe('links of format 1, made before the auto-repeat flag', () => {
  // Fragments the page wrote in format 1, with the events they were made
  // from and the actions the page gave them.
  const at = [10, 20];
  const MADE = [
    ['an arrow held, then another arrow', 'v1.BiBlFCgAMGUAACBlAAAAMGUAACBkAAAwZAAA',
      [['S', 101, ...at, 0], ['D'], ['U', 101, ...at, 0], ['S', 101, ...at, 0], ['D'], ['U', 101, ...at, 0],
        ['S', 100, ...at, 0], ['U', 100, ...at, 0]], [0, 6]],
    ['Up, then Up again after a frame', 'v1.BCBlFCgAMGUAAAAgZQAAADBlAAA',
      [['S', 101, ...at, 0], ['D'], ['U', 101, ...at, 0], ['D'], ['S', 101, ...at, 0], ['D'], ['U', 101, ...at, 0]], [0]],
    ['a drag, a letter twice, Shift over two Rights, a wheel step, Escape',
      'v1.D3AAyAHIAVkeSZ1wAQAAABBtAAAQbQAAIHAAACFmAAAAMWYAACFm_AIAMWYAADFwAABwBgAAcAcAAAAQGwAA',
      [['B', 0, 0, 100, 100, 0], ['M', 104, 98], ['D'], ['M', 110, 95], ['B', 0, 1, 110, 95, 0], ['D'],
        ['K', 109, 110, 95, 0], ['K', 109, 110, 95, 0], ['S', 112, 110, 95, 0], ['S', 102, 110, 95, 1], ['D'],
        ['U', 102, 110, 95, 1], ['S', 102, 300, 95, 1], ['U', 102, 300, 95, 1], ['U', 112, 300, 95, 1],
        ['B', 3, 0, 300, 95, 0], ['B', 3, 1, 300, 95, 0], ['D'], ['K', 27, 300, 95, 0]], [0, 6, 7, 8, 15, 18]],
  ];
  test('each rebuilds the events it was made from, with the same actions, also carried on in format 2', () => {
    for (const [name, fragment, events, starts] of MADE) {
      const read = code.decode(fragment);
      assert.equal(read.error, undefined, name);
      assert.deepEqual(plain(unflagged(read.events)), events, name);
      assert.deepEqual(plain(code.actionStarts(read.events)), starts, name);
      const again = code.decode(code.encode(read.events));
      assert.deepEqual(plain(again.events), plain(read.events), `${name}: written as format ${code.VERSION}`);
      assert.deepEqual(plain(code.actionStarts(again.events)), starts, `${name}: written as format ${code.VERSION}`);
    }
  });

  test('random histories in format 1 read as they were made, grouped as before the flag', () => {
    // A history with no repeat flags writes the same bytes in both formats.
    const random = new Random(28);
    for (let i = 0; i < 2000; i++) {
      const events = randomHistory(random, random.int(0, 300), { repeats: false });
      const fragment = code.encode(events);
      const v1 = `v1.${fragment.slice(fragment.indexOf('.') + 1)}`;
      const read = code.decode(v1);
      assert.equal(read.error, undefined, `history ${i}: ${read.error}`);
      assert.deepEqual(plain(unflagged(read.events)), events, `history ${i}`);
      const starts = startsBeforeTheFlag(events);
      assert.deepEqual(plain(code.actionStarts(read.events)), starts, `history ${i}: actions`);
      // Carried on in a link of today's format, still the same actions.
      const later = code.decode(code.encode(read.events)).events;
      assert.deepEqual(plain(later), plain(read.events), `history ${i}: written again`);
      assert.deepEqual(plain(code.actionStarts(later)), starts, `history ${i}: actions written again`);
      // And today's page, reading the unflagged events as pressed apart,
      // finds at least as many actions.
      assert.ok(code.actionStarts(events).length >= starts.length, `history ${i}`);
    }
  });
});

describe('actions', () => {
  const at = [10, 20];
  const shiftDown = ['S', 112, ...at, 0];
  const shiftUp = ['U', 112, ...at, 1];
  const CASES = [
    ['a key typed alone, twice', [['K', 109, ...at, 0], ['K', 103, ...at, 0]], [0, 1]],
    ['an arrow: its press, its frame and its release', [['S', 101, ...at, 0], ['D'], ['U', 101, ...at, 0], ['D']], [0]],
    ['Shift held over two arrows', [shiftDown, ['S', 101, ...at, 1], ['D'], ['U', 101, ...at, 1], ['S', 100, ...at, 1],
      ['U', 100, ...at, 1], shiftUp], [0]],
    ['a capital: Shift, the letter, Shift up; then a key', [shiftDown, ['K', 87, ...at, 1], shiftUp, ['K', 109, ...at, 0]], [0, 3]],
    ['a drag, then a wheel step', [['B', 0, 0, ...at, 0], ['M', 11, 21], ['D'], ['B', 0, 1, 11, 21, 0], ['D'],
      ['B', 3, 0, 11, 21, 0], ['B', 3, 1, 11, 21, 0]], [0, 5]],
    // The browser's auto-repeat of a held arrow comes as X's: a release and
    // a press, the press flagged as a repeat. It joins the action it repeats.
    ['an arrow held (auto-repeat), then another arrow', [['S', 101, ...at, 0], ['D'], ['U', 101, ...at, 0],
      ['S', 101, ...at, 0, REPEAT], ['D'], ['U', 101, ...at, 0], ['S', 100, ...at, 0], ['U', 100, ...at, 0]], [0, 6]],
    // Two presses a person made, with nothing between, are two actions.
    ['Up, Up', [['S', 101, ...at, 0], ['U', 101, ...at, 0], ['S', 101, ...at, 0], ['U', 101, ...at, 0]], [0, 2]],
    ['Up, a frame, Up again', [['S', 101, ...at, 0], ['D'], ['U', 101, ...at, 0], ['D'], ['S', 101, ...at, 0], ['D'],
      ['U', 101, ...at, 0], ['D']], [0, 4]],
    ['a letter held (auto-repeat), then typed again', [['K', 120, ...at, 0], ['D'], ['K', 120, ...at, 0, REPEAT],
      ['K', 120, ...at, 0, REPEAT], ['D'], ['K', 120, ...at, 0]], [0, 5]],
    // A repeat joins only the action of its own key, right before it.
    ['a letter held across a click: its repeats after the click are a new action', [['K', 120, ...at, 0],
      ['B', 0, 0, ...at, 0], ['B', 0, 1, ...at, 0], ['K', 120, ...at, 0, REPEAT], ['K', 120, ...at, 0, REPEAT]], [0, 1, 3]],
    ['a repeat flag on a press of another key', [['S', 101, ...at, 0], ['U', 101, ...at, 0], ['S', 100, ...at, 0, REPEAT],
      ['U', 100, ...at, 0], ['K', 109, ...at, 0], ['K', 110, ...at, 0, REPEAT]], [0, 2, 4, 5]],
    ['an arrow held with Shift held', [shiftDown, ['S', 101, ...at, 1], ['U', 101, ...at, 1], ['S', 101, ...at, 1, REPEAT],
      ['U', 101, ...at, 1], shiftUp, ['S', 101, ...at, 0], ['U', 101, ...at, 0]], [0, 6]],
    ['a release with nothing held, a frame before any input', [['D'], ['U', 112, ...at, 1], ['K', 109, ...at, 0]], [1, 2]],
    ['a drag with another button chorded', [['B', 0, 0, ...at, 0], ['B', 2, 0, ...at, 0], ['B', 0, 1, ...at, 0],
      ['M', 30, 30], ['B', 2, 1, 30, 30, 0]], [0]],
  ];
  test('each starts at a press with nothing held, but for a repeat of the key before it', () => {
    for (const [name, events, starts] of CASES) {
      assert.deepEqual(plain(code.actionStarts(events)), starts, name);
      // The grouper fed one event at a time, as the page does, agrees.
      const grouper = new code.Grouper();
      assert.deepEqual(events.flatMap((e, i) => (grouper.add(e) ? [i] : [])), starts, `${name}: one at a time`);
      // And the history read back from its link has the same actions.
      const read = code.decode(code.encode(events));
      assert.deepEqual(plain(code.actionStarts(read.events)), starts, `${name}: from its link`);
    }
  });
});

describe('the history as an input script for play-desktop', () => {
  test('callbacks become the script lines that make them on X', () => {
    const events = [
      ['B', 0, 0, 100, 100, 0], ['M', 104, 98], ['D'], ['M', 110, 95], ['B', 0, 1, 110, 95, 0], ['D'],
      ['S', 112, 200, 150, 0], ['S', 101, 200, 150, 1], ['D'], ['U', 101, 200, 150, 1], ['K', 87, 200, 150, 1],
      ['K', 60, 200, 150, 1], ['U', 112, 200, 150, 1],
      ['K', 87, 200, 150, 1], ['K', 33, 200, 150, 0], ['K', 1, 200, 150, 2], ['K', 32, 200, 150, 0],
      ['B', 4, 0, 200, 150, 0], ['B', 4, 1, 200, 150, 0], ['K', 233, 200, 150, 0], ['S', 5, 200, 150, 0],
      ['K', 27, 200, 150, 0],
    ];
    assert.equal(code.script(events), [
      '# transform-viewer: a history saved by the page, for tools/play_desktop.cpp',
      'press 1 100 100', 'drag 104 98', 'move 110 95', 'release 1 110 95', 'frame',
      'move 200 150', 'keydown Shift', 'keydown Up', 'frame', 'keyup Up', 'key w', 'key ,', 'keyup Shift',
      'key W', 'keydown Shift', 'key 1', 'keyup Shift', 'key a', 'key space',
      'press 5 200 150', 'release 5 200 150', '# byte 233 here: no key of a US keyboard types it', 'keydown F5',
      'key Escape', '',
    ].join('\n'));
  });

  test('a held key\'s repeats are the releases and presses X makes of it', () => {
    const events = [['S', 101, 5, 6, 0], ['D'], ['U', 101, 5, 6, 0], ['S', 101, 5, 6, 0, REPEAT], ['U', 101, 5, 6, 0],
      ['K', 120, 5, 6, 0], ['K', 120, 5, 6, 0, REPEAT]];
    assert.equal(code.script(events), ['# transform-viewer: a history saved by the page, for tools/play_desktop.cpp',
      'move 5 6', 'keydown Up', 'frame', 'keyup Up', 'keydown Up', 'keyup Up', 'key x', 'key x', ''].join('\n'));
  });
});
