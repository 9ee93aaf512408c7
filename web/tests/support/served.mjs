// The built site served on 127.0.0.1 and one headless browser, for the
// tests of one describe block: called in its body, servedSite registers the
// hooks that start both before its tests and close both after them, and
// hands them to `use` once they run; servedSiteAndBrowsers does the same
// with every browser of BROWSERS, in a Map by name, for tests that compare
// the browsers with each other. forEachBrowser makes one describe block
// a browser of BROWSERS, named after it, so that a failure says where.
import { after, before, describe } from 'node:test';

import { BROWSERS, launchBrowser } from './browser.mjs';
import { SITE_DIR } from './paths.mjs';
import { serveSite } from './server.mjs';

export function servedSite(browserName, use, viewport = undefined) {
  let site;
  let browser;
  before(async () => {
    site = await serveSite(SITE_DIR);
    browser = await launchBrowser(browserName, { viewport });
    use({ site, browser });
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });
}

export function servedSiteAndBrowsers(use) {
  let site;
  const browsers = new Map();
  before(async () => {
    site = await serveSite(SITE_DIR);
    for (const name of BROWSERS) browsers.set(name, await launchBrowser(name));
    use({ site, browsers });
  });
  after(async () => {
    for (const browser of browsers.values()) await browser.close();
    await site?.close();
  });
}

// describe(`${title} in ${name}`, () => body(name)) for each browser of
// `names` (BROWSERS by default) that TV_BROWSERS lets run.
export function forEachBrowser(title, body, names = BROWSERS) {
  for (const name of BROWSERS.filter((browser) => names.includes(browser))) {
    describe(`${title} in ${name}`, () => body(name));
  }
}
