// The page's on-screen buttons for the tests: found by their accessible
// name and role (as a screen reader finds them), pressed with real input
// (puppeteer's touch tap or mouse click), and what the console shows.

// The button named `name`; fails when there is none or more than one.
export async function findButton(page, name) {
  const quoted = JSON.stringify(name);
  const found = await page.$$(`::-p-aria([name=${quoted}][role="button"])`);
  if (found.length !== 1) throw new Error(`${found.length} buttons named ${quoted}`);
  return found[0];
}

// Presses the button named `name` by `how`: 'tap' (one finger) or 'click'
// (the left mouse button), at its centre.
export async function pressButton(page, name, how = 'tap') {
  const button = await findButton(page, name);
  const box = await button.boundingBox();
  await button.dispose();
  if (!box) throw new Error(`button ${name} is not shown`);
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  if (how === 'tap') await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// The number of modelview dumps on the console: each ends with a line of
// four columns whose last value is the element (15), then a blank line.
export function dumpCount(text) {
  return (text.match(/\(15\)\t*\n\n/g) ?? []).length;
}

// Waits until the console holds `n` dumps.
export function waitForDumps(page, n) {
  return page.waitForFunction(
    (count) => (document.getElementById('console').textContent.match(/\(15\)\t*\n\n/g) ?? []).length >= count,
    { timeout: 10000 },
    n,
  );
}

// Waits until `text` occurs on the console `n` times.
export function waitForLines(page, text, n) {
  return page.waitForFunction(
    (line, count) => document.getElementById('console').textContent.split(line).length - 1 >= count,
    { timeout: 10000 },
    text,
    n,
  );
}

// Two frames (decodePng's images) are the same, pixel for pixel.
export function sameImage(a, b) {
  return a.width === b.width && a.height === b.height && Buffer.compare(Buffer.from(a.rgb), Buffer.from(b.rgb)) === 0;
}
