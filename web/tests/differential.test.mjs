// The web build against the desktop build on the same input: each script of
// cases.mjs is played against the desktop viewer (Xvfb, XTEST) and against
// the page in each headless browser of BROWSERS (puppeteer's input events).
// The page's console must hold exactly the desktop's stdout decoded as
// ISO-8859-1, both must end the same way (exit status 0 on Escape), and
// every captured frame must match the desktop's but at edges
// (support/frames.mjs). Each browser reports the largest colour difference
// it needed at an edge, the figure NEAR_COLOUR bounds.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { CASES, TRACKBALL_DRAG } from './cases.mjs';
import { ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { compareFrames, NEAR_COLOUR } from './support/frames.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { encodePng } from './support/png.mjs';
import { dragLines, parseScript } from './support/script.mjs';
import { forEachBrowser, servedSite } from './support/served.mjs';

const slug = (name) => name.replace(/[^a-zA-Z0-9]+/g, '-').replace(/^-|-$/g, '');
const scriptOf = (lines) => [...lines, 'key Escape', ''].join('\n');

// Each case is played once on the desktop, whichever browsers compare with it.
const desktopRuns = new Map();
function desktopRun(name, lines) {
  if (!desktopRuns.has(name)) desktopRuns.set(name, playDesktop(scriptOf(lines), join(WORK_DIR, slug(name))));
  return desktopRuns.get(name);
}

// The frames the cases capture, by case.
const CAPTURES = CASES.map(({ lines }) => parseScript(lines.join('\n')).filter(({ verb }) => verb === 'capture').length);

forEachBrowser('the web build against the desktop build', (browserName) => {
  let site;
  let browser;
  const compared = [];  // {frame, bestMatch} of every frame compared

  servedSite(browserName, (served) => ({ site, browser } = served));

  for (const { name, lines } of CASES) {
    test(`${browserName}: ${name}`, { timeout: 300000 }, async (t) => {  // ms; the waits within follow the work
      const script = scriptOf(lines);
      const dir = join(WORK_DIR, slug(name));
      const desktop = await desktopRun(name, lines);
      const page = await ViewerPage.open(browser, site.url);
      let web;
      let merged;
      try {
        web = await page.play(script);
        merged = await page.mergedMoves();
      } finally {
        await page.close();
      }
      // A burst covers the page's merged (coalesced) pointer events only
      // where the browser merges them: in Chromium it must have.
      if (parseScript(script).some(({ verb }) => verb === 'burst')) {
        t.diagnostic(`${merged} pointer moves reached the page with positions merged in them`);
        if (browserName === 'chromium') assert.ok(merged > 0, 'the burst reached the page merged');
      }

      assert.equal(web.console, desktop.stdout.toString('latin1'), 'console text');
      assert.equal(desktop.status, 'exit 0', 'desktop exit');
      assert.equal(web.status, 'exit 0', 'dataset.exitStatus');
      assert.deepEqual(page.errors, [], 'errors on the page');

      assert.deepEqual(Object.keys(web.frames).sort(), Object.keys(desktop.frames).sort());
      await mkdir(dir, { recursive: true });
      for (const [frame, image] of Object.entries(web.frames)) {
        await writeFile(join(dir, `${browserName}-${frame}.png`), encodePng(image));
        const result = compareFrames(desktop.frames[frame], image);
        const marked = join(dir, `diff-${browserName}-${frame}.png`);
        await result.writeMarked(marked);
        compared.push({ frame: `${slug(name)}/${frame}`, bestMatch: result.bestMatch });
        t.diagnostic(
          `${frame}: ${result.differing} pixels differ (${result.flatDiffering} where the desktop is flat); ` +
            `best match within 1 px elsewhere: up to ${result.bestMatch}`,
        );
        assert.deepEqual(
          result.faults.slice(0, 5),
          [],
          `${browserName}, ${frame}: ${result.faults.length} pixels differ beyond the tolerance (red in ${marked})`,
        );
      }
    });
  }

  // The figure to report for this browser; and every case's frames must
  // have reached the comparison, or a tolerance would go unchecked.
  test(`${browserName}: the largest colour difference at an edge`, (t) => {
    const largest = compared.reduce((most, frame) => (frame.bestMatch > most.bestMatch ? frame : most),
      { frame: 'none', bestMatch: 0 });
    t.diagnostic(`${browserName}: largest best match within 1 px over ${compared.length} frames: ` +
      `${largest.bestMatch} (${largest.frame}); NEAR_COLOUR is ${NEAR_COLOUR}`);
    assert.equal(compared.length, CAPTURES.reduce((sum, n) => sum + n, 0), 'frames compared');
  });
});

describe('the desktop build alone', () => {
  // The drag cases catch a motion callback one event behind only if losing
  // the last motion changes the dump: check that it does on the desktop.
  test('losing the last motion of the trackball drag changes its dump', async () => {
    const dump = async (points, dir) => {
      const { stdout } = await playDesktop([...dragLines(points), 'key m', 'key Escape', ''].join('\n'), dir);
      return stdout.toString('latin1').split('\n\n')[1];
    };
    const full = await dump(TRACKBALL_DRAG, join(WORK_DIR, 'lag-full'));
    const lagging = await dump(TRACKBALL_DRAG.slice(0, -1), join(WORK_DIR, 'lag-short'));
    assert.match(full, /\(15\)/);
    assert.notEqual(lagging, full);
  });
});
