// The random script generator and the prefix search of support/random.mjs,
// without a browser or a desktop: the scripts are what both players can
// play, the same seed gives the same script, and the search finds the
// shortest failing prefix.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  ENDING, Random, caseText, controlKeys, prefixLines, randomScript, shortestFailingPrefix, unlistedKeys,
} from './support/random.mjs';
import { parseScript } from './support/script.mjs';

const SEEDS = Array.from({ length: 1000 }, (_, i) => i * 7919 + 1);

describe('random input scripts', () => {
  test('the same seed gives the same script, other seeds other scripts', () => {
    assert.deepEqual(randomScript(42, 40), randomScript(42, 40));
    const texts = new Set(SEEDS.slice(0, 20).map((seed) => randomScript(seed, 40).flat().join('\n')));
    assert.equal(texts.size, 20);
    // 32-bit seeds: the top bit counts, nothing above it does.
    assert.notDeepEqual(randomScript(0x80000001, 10), randomScript(1, 10));
    assert.deepEqual(new Random(2 ** 32 + 5).next(), new Random(5).next());
  });

  test('the controls table gives the listed keys; the others are unlisted', () => {
    const table = [
      '# comment [x]',
      'mouse\t[Shift] + left-button drag\tzooms',
      'key\t[Up] / [Down]\tcamera',
      'key\t[Shift] + arrow\tscene frame',
      'key\t[i] / [,]\ttriangle',
      'key\t[Escape]\tquits',
    ].join('\n');
    assert.deepEqual(controlKeys(table), ['Up', 'Down', 'i', ',']);
    const listed = controlKeys();
    for (const key of ['m', 'W', 'S', 't', 'Left']) assert.ok(listed.includes(key), key);
    const unlisted = unlistedKeys(listed);
    assert.deepEqual(unlisted.filter((key) => listed.includes(key)), []);
    for (const key of ['T', 'w', 's', 'M', 'F1', 'space', '.']) assert.ok(unlisted.includes(key), key);
    // Keys the browser acts on itself would take the input away from the page.
    for (const key of ['Tab', 'F5', 'F6', 'F7', 'F11', 'F12']) assert.ok(!unlisted.includes(key), key);
  });

  // Replays each script's input the way the players see it.
  test('scripts are playable on both sides and leave nothing held', () => {
    const seen = new Set();
    for (const seed of SEEDS) {
      const script = randomScript(seed, 40);
      const commands = parseScript(script.flat().join('\n'));
      const mods = new Set();
      const buttons = new Set();
      let pointer = null;
      for (const { verb, args } of commands) {
        seen.add(verb === 'key' || verb === 'keydown' ? `${verb} ${args[0]}` : verb);
        const where = `seed ${seed}: ${verb} ${args.join(' ')}`;
        assert.notEqual(verb, 'burst', where);
        if (verb === 'key') {
          assert.notEqual(args[0], 'Escape', where);
          if (mods.has('Ctrl')) assert.ok(!['[', '3'].includes(args[0]), `${where}: Ctrl makes ESC of it`);
          if (/^[A-Z]$/.test(args[0])) assert.equal(mods.size, 0, `${where}: a capital with a modifier held`);
        } else if (verb === 'keydown') {
          assert.ok(!mods.has(args[0]), `${where}: already down`);
          mods.add(args[0]);
        } else if (verb === 'keyup') {
          assert.ok(mods.delete(args[0]), `${where}: not down`);
        } else if (verb === 'press' || verb === 'release') {
          const [b, x, y] = args.map(Number);
          if (verb === 'press') {
            assert.ok(!buttons.has(b), `${where}: already down`);
            assert.ok(x >= 0 && y >= 0 && x < 640 && y < 480, `${where}: pressed outside the window`);
            // A press or release with a button held comes where the pointer is.
            if (buttons.size) assert.deepEqual([x, y], pointer, where);
            buttons.add(b);
          } else {
            assert.deepEqual([x, y], pointer, where);
            assert.ok(buttons.delete(b), `${where}: not down`);
          }
          pointer = [x, y];
        } else if (verb === 'move' || verb === 'drag') {
          const [x, y] = args.map(Number);
          // The players send nothing for a move to where the pointer is: a
          // drag there would wait for a frame that never comes.
          assert.notDeepEqual([x, y], pointer, `${where}: no motion`);
          assert.ok(x >= 0 && y >= 0 && x <= 640 + 120 && y <= 480 + 120, `${where}: beyond the screen's room`);
          if (!buttons.size) assert.ok(x < 640 && y < 480, `${where}: outside the window with no button held`);
          if (verb === 'drag') assert.ok(buttons.size > 0, `${where}: a frame-answered motion with no button held`);
          pointer = [x, y];
        }
      }
      assert.deepEqual([...mods, ...buttons], [], `seed ${seed}: held at the end`);
    }
    // Every kind of input the generator is meant to make, over these seeds.
    for (const kind of ['keydown Shift', 'keydown Ctrl', 'keydown Alt', 'key m', 'key Return', 'key F8', 'key W',
      'press', 'release', 'move', 'drag', 'frame']) {
      assert.ok(seen.has(kind), kind);
    }
  });

  test('a frame goes before each left press and release, and before each key during a plain drag', () => {
    let keysInDrags = 0;
    for (const seed of SEEDS) {
      const lines = randomScript(seed, 40).flat();
      const mods = new Set();
      let turning = false;
      lines.forEach((line, i) => {
        const where = `seed ${seed}, line ${i + 1}: ${line}`;
        const [verb, name] = line.split(' ');
        if (verb === 'keydown') mods.add(name);
        if (verb === 'keyup') mods.delete(name);
        if (/^(press|release) 1 /.test(line)) assert.equal(lines[i - 1], 'frame', where);
        if (verb === 'key' && turning) {
          keysInDrags++;
          assert.equal(lines[i - 1], 'frame', where);
        }
        if (/^press 1 /.test(line) && mods.size === 0) turning = true;
        if (/^release 1 /.test(line) && mods.size === 0) turning = false;
      });
    }
    assert.ok(keysInDrags > 0, 'some keys come during a drag');
  });

  test('prefixes are closed with the same ending', () => {
    const script = [['key m'], ['keydown Shift', 'key Up'], ['keyup Shift']];
    assert.deepEqual(prefixLines(script, 0), [...ENDING]);
    assert.deepEqual(prefixLines(script, 2), ['key m', 'keydown Shift', ...ENDING]);
    assert.deepEqual(prefixLines(script, 99), [...script.flat(), ...ENDING]);
  });

  test('the search finds the shortest failing prefix, step by step and then line by line', async () => {
    const script = randomScript(7, 40);
    const total = script.flat().length;
    for (const first of [0, 1, 2, Math.floor(total / 3), total - 1, total]) {
      const played = [];
      const found = await shortestFailingPrefix(script, async (count) => {
        played.push(count);
        return count >= first;
      });
      assert.equal(found.count, first, `failing from ${first} lines`);
      assert.deepEqual(found.lines, prefixLines(script, first));
      assert.equal(found.replays, new Set(played).size);
      assert.ok(!played.includes(total), 'the whole script is known to fail');
      // Bisection over 41 steps, then down through one step's lines.
      const longest = Math.max(...script.map((step) => step.length));
      assert.ok(found.replays <= 6 + longest, `${found.replays} replays`);
    }
    // Failing only from one line to another (a difference that a later
    // line hides again): the bisection may miss it, the answer still fails.
    const window = await shortestFailingPrefix(script, async (count) => count === total || (count >= 20 && count < 30));
    assert.ok(window.count === total || (window.count >= 20 && window.count < 30));
  });

  test('a prefix prints as a case that reads back as its lines', () => {
    const lines = ['key \'', 'key \\', 'key m', ...ENDING];
    const text = caseText("random seed 5, first 3 lines", lines);
    const parsed = new Function(`return ${text.trim().replace(/,$/, '')};`)();
    assert.deepEqual(parsed, { name: 'random seed 5, first 3 lines', lines });
  });
});
