// Takes the README's picture of the viewer's page: serves the built site on
// 127.0.0.1, opens it in headless Chromium (the browser the web tests use),
// waits for the first frame and saves a PNG of what a 1280 x 800 window
// shows: the title, the view and the top of the console.
//
//   node web/bench/screenshot.mjs [--site DIR] [--out FILE] [--chromium PATH]

import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const options = {
  site: join(repo, 'build-web/site'),
  out: join(repo, 'docs/images/web-page.png'),
  chromium: process.env.CHROMIUM || '/usr/bin/chromium',
};
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = { '--site': 'site', '--out': 'out', '--chromium': 'chromium' }[argv[i]];
  if (!key || i + 1 >= argv.length) {
    console.error('usage: screenshot.mjs [--site DIR] [--out FILE] [--chromium PATH]');
    process.exit(2);
  }
  options[key] = resolve(argv[i + 1]);
}

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const root = options.site;
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
  let stat = null;
  try {
    stat = file.startsWith(root + sep) ? statSync(file) : null;
  } catch {
    stat = null;
  }
  if (!stat || !stat.isFile()) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { 'Content-Type': mimeTypes[extname(file)] || 'application/octet-stream' });
  createReadStream(file).pipe(response);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));

const browser = await puppeteer.launch({
  executablePath: options.chromium,
  headless: true,
  defaultViewport: { width: 1280, height: 800 },
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
let status = 0;
try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 30000 });
  if (problems.length) throw new Error(`the page reported errors: ${problems.join('; ')}`);
  await page.screenshot({ path: options.out });
  process.stdout.write(`${options.out}\n`);
} catch (error) {
  console.error(`screenshot: ${error.message}`);
  status = 1;
} finally {
  await browser.close();
  server.close();
}
process.exit(status);
