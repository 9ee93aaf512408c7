// Comparing a web frame with the desktop frame of the same moment.
//
// Two honest rasterisers (Mesa's software one behind Xvfb, and SwiftShader
// behind Chromium's WebGL 2 or Mesa's llvmpipe behind Firefox's) agree on
// every pixel of a flat-coloured area
// but may decide the pixels an edge passes through differently (which side
// a pixel centre falls on when the edge passes within rounding of it, the
// ends of a wide line, the pixel a one-pixel line lands on), and may round
// an interpolated colour the other way. So, for each pixel:
//
// - where the desktop frame is flat (the pixel and its 8 neighbours have one
//   colour: the black background, the square's inside, a wide axis's
//   middle), the web pixel must be exactly that colour;
// - anywhere else (at an edge, or inside the triangle's smooth shading) the
//   web pixel must be within NEAR_COLOUR per channel of the colour of one
//   of those 9 desktop pixels: an edge one pixel over, or a rounding.
//
// NEAR_COLOUR was measured with the figure the differential tests print for
// each frame ("best match within 1 px elsewhere: up to N"). Over the 10
// frames they capture, no pixel differed where the desktop is flat, and the
// best match was at most 1 (start-up, outlines, zoomed in and out), 2
// (turned), 3 (objects moved, a flick) and 6 (the scene turned far over by
// a drag that left the window: where an edge of the triangle, seen nearly
// edge-on, crosses its steep shading, the colour changes by about 5 a
// pixel, and the edge moved by one). Firefox (llvmpipe, of the desktop's
// own Mesa) keeps closer: no pixel differs at all at start-up, in outlines,
// filled, zoomed on and widest, and elsewhere the best match is 1 (zoomed
// in), 3 (turned, objects moved, a flick) and 5 (the far turn), with 2 to
// 754 pixels differing a frame against Chromium's 3 to 2695; so the one
// tolerance serves both browsers.
// 8 leaves a margin of one shading step over that and is far below what a
// fault makes: a missing or misplaced line, a wrong colour or a shifted
// object differs by 50 to 255.
import { writeFile } from 'node:fs/promises';

import { encodePng } from './png.mjs';

export const NEAR_COLOUR = 8;

// Lines that lie in a face's plane tie with it in depth: each object's x
// and y axes lie in its own face's plane and all three axes start at its
// origin, and the floor grid's line through the scene's origin lies in the
// plane the objects start in. GL_LESS lets whichever was drawn first keep
// such a pixel, but "the same depth" is decided after each rasteriser's own
// rounding of the interpolated depth, which OpenGL leaves to the
// implementation: Mesa may find the line a hair nearer where SwiftShader or
// Firefox's WebGL find it level with the face, and the other way round. The
// hand-written cases happen to meet no such tie; random poses do (the
// triangle's green axis near its apex, shown on the desktop, the red face
// on the page; a grid line across the square). With `depthTies`, a pixel
// where one side shows exactly the colour of such a line, and the other
// something drawn (not the background), counts as a tie, not a fault: a
// missing or misplaced object still shows the background on one side.
const LINE_COLOURS = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255]];
const BACKGROUND = [0, 0, 0];
const colourAt = (image, i) => [image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]];
const sameColour = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
function depthTie(desktop, web, i) {
  const a = colourAt(desktop, i);
  const b = colourAt(web, i);
  const isLine = (c) => LINE_COLOURS.some((line) => sameColour(line, c));
  return (isLine(a) || isLine(b)) && !sameColour(a, BACKGROUND) && !sameColour(b, BACKGROUND);
}

// The largest channel difference between pixel i of a and pixel j of b.
function delta(a, i, b, j) {
  return Math.max(
    Math.abs(a.rgb[i] - b.rgb[j]),
    Math.abs(a.rgb[i + 1] - b.rgb[j + 1]),
    Math.abs(a.rgb[i + 2] - b.rgb[j + 2]),
  );
}

// The offsets (in bytes) of (x, y) and its neighbours inside the image.
function neighbourhood(image, x, y) {
  const out = [];
  for (let dy = -1; dy <= 1; dy++) {
    for (let dx = -1; dx <= 1; dx++) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height) out.push(3 * (ny * image.width + nx));
    }
  }
  return out;
}

// Every pixel where the frames differ, sorted into the two rules above;
// `faults` describe the pixels that break them, `ties` counts those let
// through as depth ties (with `depthTies` only). `bestMatch` is the largest
// difference, over the non-flat pixels, between the web pixel and the
// nearest in colour of its 9 desktop pixels: the figure NEAR_COLOUR bounds.
export function compareFrames(desktop, web, { depthTies = false } = {}) {
  if (desktop.width !== web.width || desktop.height !== web.height) {
    throw new Error(`frame sizes differ: desktop ${desktop.width}x${desktop.height}, web ${web.width}x${web.height}`);
  }
  const faults = [];
  let differing = 0;
  let flatDiffering = 0;
  let bestMatch = 0;
  let ties = 0;
  const marked = new Uint8Array(desktop.rgb.length);
  for (let y = 0; y < desktop.height; y++) {
    for (let x = 0; x < desktop.width; x++) {
      const i = 3 * (y * desktop.width + x);
      // The frame in dark grey, differences in yellow (allowed), orange
      // (depth ties) or red.
      marked.fill((desktop.rgb[i] + desktop.rgb[i + 1] + desktop.rgb[i + 2]) / 12, i, i + 3);
      if (delta(desktop, i, web, i) === 0) continue;
      differing++;
      const around = neighbourhood(desktop, x, y);
      const flat = around.every((j) => delta(desktop, j, desktop, i) === 0);
      let fault;
      if (flat) {
        flatDiffering++;
        fault = true;
      } else {
        const best = Math.min(...around.map((j) => delta(desktop, j, web, i)));
        bestMatch = Math.max(bestMatch, best);
        fault = best > NEAR_COLOUR;
      }
      if (fault && depthTies && depthTie(desktop, web, i)) {
        ties++;
        marked.set([255, 128, 0], i);
        continue;
      }
      if (fault) {
        const colour = (image) => image.rgb.subarray(i, i + 3).join(',');
        faults.push(`(${x}, ${y})${flat ? ' flat' : ''}: desktop ${colour(desktop)}, web ${colour(web)}`);
      }
      marked.set(fault ? [255, 0, 0] : [255, 255, 0], i);
    }
  }
  return {
    differing,
    flatDiffering,
    bestMatch,
    faults,
    ties,
    writeMarked: (path) => writeFile(path, encodePng({ width: desktop.width, height: desktop.height, rgb: marked })),
  };
}

// A frame drawn at `k` device pixels a window pixel (k = 2, 3) against the
// same frame at one (`base`), each window pixel against its k x k block:
// where `base` is flat, every pixel of the block must be exactly its colour
// (so the block's average is too); elsewhere, every pixel of the block must
// be within NEAR_COLOUR of one of the 9 base pixels around it. An edge may
// fall anywhere inside its window pixel at the finer resolution, so the
// block's average there is a blend of the colours on either side, which the
// rule of compareFrames would refuse; each device pixel may still only take
// a colour from the pixels around it, so a blurred or misplaced frame
// fails. `blockAverage` is the largest difference, over the flat pixels,
// between the base pixel and its block's average (0 when it holds).
export function compareScaledFrame(base, scaled, k) {
  if (scaled.width !== k * base.width || scaled.height !== k * base.height) {
    throw new Error(`scaled frame is ${scaled.width}x${scaled.height}, not ${k} x ${base.width}x${base.height}`);
  }
  const faults = [];
  let blockAverage = 0;
  let bestMatch = 0;
  for (let y = 0; y < base.height; y++) {
    for (let x = 0; x < base.width; x++) {
      const i = 3 * (y * base.width + x);
      const around = neighbourhood(base, x, y);
      const flat = around.every((j) => delta(base, j, base, i) === 0);
      const sum = [0, 0, 0];
      for (let dy = 0; dy < k; dy++) {
        for (let dx = 0; dx < k; dx++) {
          const j = 3 * ((k * y + dy) * scaled.width + k * x + dx);
          for (let c = 0; c < 3; c++) sum[c] += scaled.rgb[j + c];
          const best = flat ? delta(base, i, scaled, j) : Math.min(...around.map((n) => delta(base, n, scaled, j)));
          if (!flat) bestMatch = Math.max(bestMatch, best);
          if ((flat && best !== 0) || best > NEAR_COLOUR) {
            faults.push(`(${x}, ${y}) +(${dx}, ${dy})${flat ? ' flat' : ''}: base ${base.rgb.subarray(i, i + 3).join(',')}, `
              + `scaled ${scaled.rgb.subarray(j, j + 3).join(',')}`);
          }
        }
      }
      if (flat) {
        for (let c = 0; c < 3; c++) blockAverage = Math.max(blockAverage, Math.abs(sum[c] / (k * k) - base.rgb[i + c]));
      }
    }
  }
  return { faults, blockAverage, bestMatch };
}
