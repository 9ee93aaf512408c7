// The web build against the desktop build on the same input: each script of
// cases.mjs is played against the desktop viewer (Xvfb, XTEST) and against
// the page in headless chromium (DevTools input events). The page's console
// must hold exactly the desktop's stdout decoded as ISO-8859-1, both must
// end the same way (exit status 0 on Escape), and every captured frame must
// match the desktop's but at edges (support/frames.mjs).
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { CASES, TRACKBALL_DRAG } from './cases.mjs';
import { ViewerPage } from './support/browser.mjs';
import { playDesktop } from './support/desktop.mjs';
import { compareFrames } from './support/frames.mjs';
import { WORK_DIR } from './support/paths.mjs';
import { encodePng } from './support/png.mjs';
import { dragLines } from './support/script.mjs';
import { servedSite } from './support/served.mjs';

const slug = (name) => name.replace(/[^a-zA-Z0-9]+/g, '-').replace(/^-|-$/g, '');

describe('the web build against the desktop build', () => {
  let site;
  let browser;

  servedSite((served) => ({ site, browser } = served));

  for (const { name, lines } of CASES) {
    test(name, { timeout: 300000 }, async (t) => {  // ms; the waits within follow the work
      const script = [...lines, 'key Escape', ''].join('\n');
      const dir = join(WORK_DIR, slug(name));
      const desktop = await playDesktop(script, dir);
      const page = await ViewerPage.open(browser, site.url);
      let web;
      try {
        web = await page.play(script);
      } finally {
        await page.close();
      }

      assert.equal(web.console, desktop.stdout.toString('latin1'), 'console text');
      assert.equal(desktop.status, 'exit 0', 'desktop exit');
      assert.equal(web.status, 'exit 0', 'dataset.exitStatus');
      assert.deepEqual(page.errors, [], 'errors on the page');

      assert.deepEqual(Object.keys(web.frames).sort(), Object.keys(desktop.frames).sort());
      await mkdir(dir, { recursive: true });
      for (const [frame, image] of Object.entries(web.frames)) {
        await writeFile(join(dir, `web-${frame}.png`), encodePng(image));
        const result = compareFrames(desktop.frames[frame], image);
        await result.writeMarked(join(dir, `diff-${frame}.png`));
        t.diagnostic(
          `${frame}: ${result.differing} pixels differ (${result.flatDiffering} where the desktop is flat); ` +
            `best match within 1 px elsewhere: up to ${result.bestMatch}`,
        );
        assert.deepEqual(
          result.faults.slice(0, 5),
          [],
          `${frame}: ${result.faults.length} pixels differ beyond the tolerance (red in ${dir}/diff-${frame}.png)`,
        );
      }
    });
  }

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
