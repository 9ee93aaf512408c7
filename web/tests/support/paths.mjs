// Where the tests find what `make test-web` built. TV_BUILD_DIR and
// TV_SITE_DIR override the defaults (build/ and build-web/site/).
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(fileURLToPath(import.meta.url), '../../../..');
export const BUILD_DIR = resolve(ROOT, process.env.TV_BUILD_DIR ?? 'build');
export const SITE_DIR = resolve(ROOT, process.env.TV_SITE_DIR ?? 'build-web/site');
// Scratch space for each run: the desktop recordings, the web frames and
// the pictures of frame differences, kept for looking at after a failure.
export const WORK_DIR = resolve(BUILD_DIR, 'web-test');
