// Random input scripts (support/random.mjs) played against the desktop
// viewer and against the page in each browser, compared as the hand-written
// cases of differential.test.mjs are, in each browser of BROWSERS
// (TV_BROWSERS narrows them): the console holds exactly the desktop's
// stdout read as ISO-8859-1, both end with exit status 0, no error on the
// page, and the last frame (captured before Escape) matches the desktop's
// within support/frames.mjs's tolerance, depth ties between a line and a
// face in its plane allowed (see there). The desktop plays each script once
// for all the browsers.
//
// On a difference the script is cut down to its shortest failing prefix,
// which the failure prints with its seed, ready to paste into cases.mjs.
//
// `make test-web` plays a fixed set; `make test-web-random` sets these:
//   TV_RANDOM_SEED   the first seed (32-bit), the next COUNT - 1 follow
//   TV_RANDOM_COUNT  how many scripts
//   TV_RANDOM_STEPS  random steps a script
//   TV_RANDOM_SHRINK 0 to report a failure without looking for its prefix
//                    (test-web: each prefix is a desktop and a browser run)
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { compareFrames } from './support/frames.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { encodePng } from './support/png.mjs';
import { caseText, prefixLines, randomScript, shortestFailingPrefix } from './support/random.mjs';
import { servedSiteAndBrowsers } from './support/served.mjs';

function setting(name, fallback, max) {
  const text = process.env[name];
  if (text === undefined || text === '') return fallback;
  const value = Number(text);
  if (!Number.isInteger(value) || value < 0 || value > max) throw new Error(`${name}=${text}: a whole number 0..${max}`);
  return value;
}

const FIRST_SEED = setting('TV_RANDOM_SEED', 1, 0xffffffff);
const COUNT = setting('TV_RANDOM_COUNT', 20, 0xffffffff - FIRST_SEED + 1);
const STEPS = setting('TV_RANDOM_STEPS', 40, 10000);
const SHRINK = setting('TV_RANDOM_SHRINK', 1, 1) === 1;

// Where two texts first differ, with the line of each there.
function firstDifference(want, got) {
  let i = 0;
  while (i < want.length && i < got.length && want[i] === got[i]) i++;
  const lineOf = (text) => JSON.stringify(text.slice(text.lastIndexOf('\n', i - 1) + 1).split('\n')[0]);
  const line = want.slice(0, i).split('\n').length;
  return `from line ${line}: desktop ${lineOf(want)}, page ${lineOf(got)}`;
}

// The page in `browser` playing `script`; a player that gives up (a frame
// that never came) is a result too.
async function playPage(browser, url, script) {
  const page = await ViewerPage.open(browser, url);
  try {
    return { ...(await page.play(script)), errors: page.errors };
  } catch (error) {
    return { failed: error.message, errors: page.errors, frames: {} };
  } finally {
    await page.close();
  }
}

// What differs between the desktop's run and the page's: `found` lists
// {kind: 'run' (the text or the end) | 'frame', text}, [] when they agree;
// `ties` counts the frame pixels let through as depth ties.
// With `dir`, the page's console and frames and the frames' marked
// differences are written there, named after `browserName` as
// differential.test.mjs names them, so each browser keeps its own.
async function differences(desktop, web, dir, browserName) {
  const found = [];
  let ties = 0;  // pixels let through as depth ties (frames.mjs)
  const run = (text) => found.push({ kind: 'run', text });
  if (desktop.failed) return { found: [{ kind: 'run', text: `desktop player: ${desktop.failed}` }], ties };
  if (dir && !web.failed) await writeFile(join(dir, `${browserName}-console.txt`), web.console, 'latin1');
  if (web.failed) run(`browser player: ${web.failed}`);
  const expected = desktop.stdout.toString('latin1');
  if (!web.failed && web.console !== expected) run(`console text ${firstDifference(expected, web.console)}`);
  if (desktop.status !== 'exit 0') run(`desktop ended with ${desktop.status}`);
  if (!web.failed && web.status !== desktop.status) run(`page ended with ${web.status}, desktop ${desktop.status}`);
  if (web.errors.length) run(`errors on the page: ${web.errors.join('; ')}`);
  for (const [name, image] of Object.entries(web.frames)) {
    const result = compareFrames(desktop.frames[name], image, { depthTies: true });
    ties += result.ties;
    if (dir) {
      await writeFile(join(dir, `${browserName}-${name}.png`), encodePng(image));
      await result.writeMarked(join(dir, `diff-${browserName}-${name}.png`));
    }
    if (result.faults.length) {
      const first = result.faults.slice(0, 3).join('; ');
      found.push({ kind: 'frame', text: `frame ${name}: ${result.faults.length} pixels beyond the tolerance, first ${first}` });
    }
  }
  return { found, ties };
}

describe('random input scripts: the page in each browser against the desktop', () => {
  let site;
  let browsers;
  servedSiteAndBrowsers((served) => ({ site, browsers } = served));

  for (let seed = FIRST_SEED; seed < FIRST_SEED + COUNT; seed++) {
    // ms; the waits within follow the work, and a failure replays prefixes
    test(`seed ${seed}, ${STEPS} steps`, { timeout: 1800000 }, async (t) => {
      const script = randomScript(seed, STEPS);
      const total = script.flat().length;
      const dir = join(WORK_DIR, 'random', `seed-${seed}`);
      await mkdir(dir, { recursive: true });
      // Desktop runs by prefix length, shared by every browser's search.
      const desktopRuns = new Map();
      const desktopRun = (count) => {
        if (!desktopRuns.has(count)) {
          const text = [...prefixLines(script, count), 'key Escape', ''].join('\n');
          desktopRuns.set(count, playDesktop(text, join(dir, `desktop-${count}`)).catch((e) => ({ failed: e.message })));
        }
        return desktopRuns.get(count);
      };
      const compare = async (browser, count, keep) => {
        const lines = prefixLines(script, count);
        const web = await playPage(browser, site.url, [...lines, 'key Escape', ''].join('\n'));
        return differences(await desktopRun(count), web, keep ? dir : null, browser.browserName);
      };

      const started = Date.now();
      await writeFile(join(dir, 'script.txt'), prefixLines(script, total).join('\n') + '\n');
      await desktopRun(total);
      t.diagnostic(`${total} lines; desktop played in ${((Date.now() - started) / 1000).toFixed(1)} s`);

      for (const [name, browser] of browsers) {
        await t.test(name, { timeout: 1800000 }, async (t) => {
          const begun = Date.now();
          const { found, ties } = await compare(browser, total, true);
          if (ties) t.diagnostic(`${ties} pixels at depth ties between a line and a face`);
          t.diagnostic(`played in ${((Date.now() - begun) / 1000).toFixed(1)} s`);
          if (found.length === 0) return;
          // The prefix must fail the same way: by its text or end if the
          // whole script did, else by its frame.
          const texts = (list) => list.map((f) => f.text);
          if (!SHRINK) {
            assert.fail(`seed ${seed} (${STEPS} steps), ${name}: ${texts(found).join('\n  ')}\n` +
              `its shortest failing prefix: make test-web-random SEED=${seed} COUNT=1 STEPS=${STEPS} TV_BROWSERS=${name}`);
          }
          const kind = found.some((f) => f.kind === 'run') ? 'run' : 'frame';
          const failsSo = async (count) => (await compare(browser, count, false)).found.some((f) => f.kind === kind);
          const shortest = await shortestFailingPrefix(script, failsSo);
          const { found: again } = await compare(browser, shortest.count, false);
          assert.fail(
            `seed ${seed} (${STEPS} steps), ${name}: ${texts(found).join('\n  ')}\n` +
              `shortest prefix failing by its ${kind === 'run' ? 'text or end' : 'frame'}: ` +
              `${shortest.count} of ${total} lines (${shortest.replays} prefixes played); ` +
              `replayed, it gives: ${texts(again).join('; ') || 'no difference (a flaky failure?)'}\n` +
              caseText(`random seed ${seed}, first ${shortest.count} lines`, shortest.lines),
          );
        });
      }
    });
  }
});
