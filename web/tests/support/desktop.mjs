// The desktop side of a comparison: plays a script against the built
// desktop viewer with tools/play-desktop (a private Xvfb, real XTEST input)
// and reads back what it recorded.
import { execFile } from 'node:child_process';
import { mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { decodePng } from './png.mjs';
import { BUILD_DIR } from './paths.mjs';

const run = promisify(execFile);

export const VIEWER = join(BUILD_DIR, 'transform-viewer');
export const PLAYER = join(BUILD_DIR, 'tools', 'play-desktop');

// Plays `script` (the text) in `dir`; resolves to {stdout: Buffer, status:
// 'exit N' | 'signal N' | 'running', frames: {NAME: image}}.
export async function playDesktop(script, dir) {
  await rm(dir, { recursive: true, force: true });
  await mkdir(dir, { recursive: true });
  const scriptPath = join(dir, 'script.txt');
  await writeFile(scriptPath, script);
  const out = join(dir, 'desktop');
  // play-desktop's own waits follow the viewer's work and give up, saying
  // why, once it sits idle; this limit only catches a player that hangs.
  const limit = 100000;
  try {
    await run(PLAYER, [VIEWER, scriptPath, out], { timeout: limit });
  } catch (error) {
    const why = error.killed ? `still running after ${limit / 1000} s, killed` : error.message;
    throw new Error(`play-desktop failed: ${why}\n${error.stderr ?? ''}`, { cause: error });
  }
  const frames = {};
  for (const name of await readdir(out)) {
    if (name.endsWith('.png')) frames[name.slice(0, -4)] = decodePng(await readFile(join(out, name)));
  }
  return {
    stdout: await readFile(join(out, 'stdout')),
    status: (await readFile(join(out, 'status'), 'latin1')).trim(),
    frames,
  };
}
