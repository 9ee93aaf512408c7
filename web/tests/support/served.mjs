// The built site served on 127.0.0.1 and a headless Chromium, for the tests
// of one describe block: called in its body, servedSite registers the hooks
// that start both before its tests and close both after them, and hands
// them to `use` once they run.
import { after, before } from 'node:test';

import { launchBrowser } from './browser.mjs';
import { SITE_DIR } from './paths.mjs';
import { serveSite } from './server.mjs';

export function servedSite(use, viewport = undefined) {
  let site;
  let browser;
  before(async () => {
    site = await serveSite(SITE_DIR);
    browser = await launchBrowser([], viewport);
    use({ site, browser });
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });
}
