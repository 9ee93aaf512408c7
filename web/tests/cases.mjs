// The input scripts played against both builds. Each ends with Escape, so
// that the whole output has been printed and the exit status is known;
// `capture` lines keep frames for comparison. Positions are window pixels
// in the 640x480 window.
import { dragLines, line, repeat } from './support/script.mjs';

// A closed path round the window's centre, `steps` motions of about 5
// pixels, no two neighbours equal.
function circle(steps, radius) {
  return Array.from({ length: steps + 1 }, (_, i) => [
    Math.round(320 + radius * Math.cos((2 * Math.PI * i) / 80)),
    Math.round(240 + radius * Math.sin((2 * Math.PI * i) / 80) * 0.8),
  ]);
}

// The long drag: 200 motions, so the trackball renormalises at the 98th and
// the 196th composition; the working matrix is dumped either side of the
// first one.
function longDrag() {
  const points = circle(200, 70);
  const lines = [`press 1 ${points[0][0]} ${points[0][1]}`];
  points.slice(1).forEach(([x, y], index) => {
    lines.push(`drag ${x} ${y}`);
    if ([97, 98, 99].includes(index + 1)) lines.push('frame', 'key m');
  });
  const [x, y] = points[points.length - 1];
  lines.push('frame', 'key m', `release 1 ${x} ${y}`);
  return lines;
}

// Down and to the right, 24 motions of about 6 pixels.
export const TRACKBALL_DRAG = line([260, 180], [360, 300], 24);

// The first frame's axes, each crossed at right angles away from the
// objects and the other axes: window pixel, colour, direction of the
// crossing. The frame tests measure each axis's width there.
export const AXES = [
  { name: "square's green", at: [211, 150], colour: [0, 255, 0], step: [1, 0] },
  { name: "square's red", at: [300, 240], colour: [255, 0, 0], step: [0, 1] },
  { name: "square's blue", at: [198, 240], colour: [0, 0, 255], step: [0, 1] },
  { name: "triangle's green", at: [428, 150], colour: [0, 255, 0], step: [1, 0] },
  { name: "triangle's red", at: [520, 240], colour: [255, 0, 0], step: [0, 1] },
];
export const AXIS_WIDTH = 5; // glLineWidth(5), window pixels

export const CASES = [
  { name: 'start-up', lines: ['capture first'] },
  {
    name: 'arrows in the eye frame',
    lines: ['key Up', 'key Up', 'key Left', 'key Down', 'key Right', 'key Right', 'key Left', 'key Down', 'key m'],
  },
  {
    name: 'arrows with Shift, in the scene frame',
    lines: ['keydown Shift', 'key Up', 'key Left', 'key Up', 'key Right', 'key Down', 'keyup Shift', 'key m'],
  },
  {
    name: 'arrows with Ctrl, Alt, Shift+Ctrl',
    lines: [
      'keydown Ctrl', 'key Up', 'key Right', 'keyup Ctrl',
      'keydown Alt', 'key Left', 'keyup Alt',
      'keydown Shift', 'keydown Ctrl', 'key Down', 'key Left', 'keyup Ctrl', 'keyup Shift',
      'key m',
    ],
  },
  {
    // The motion callback must get each new position: one event behind, the
    // last step of the drag would be lost and the dump would differ.
    name: 'trackball drag, then m and arrows in both frames',
    lines: [
      ...dragLines(TRACKBALL_DRAG),
      'capture turned',
      'key m',
      'keydown Shift', 'key Up', 'key Left', 'keyup Shift',
      'key Left', 'key Up',
      'key m',
    ],
  },
  { name: 'long drag across the 98th composition', lines: longDrag() },
  {
    // Arrow moves live in the working matrix only: the next drag rebuilds
    // the view from the base view and the trackball's turn. The second drag
    // is a flick: its motions go out at once, so Chromium hands them over
    // merged in one event (Firefox, driven over WebDriver BiDi, gets them one
    // by one: see `burst` in support/script.mjs), and the desktop may handle
    // them all, and the release, before its next frame.
    name: 'arrow moves, then drags rebuild the view',
    lines: [
      'key Up', 'key Left',
      ...dragLines(line([320, 240], [300, 200], 5)),
      'key m',
      'keydown Shift', 'key Down', 'keyup Shift',
      'press 1 200 300',
      ...line([200, 300], [280, 240], 12).slice(1).map(([x, y]) => `burst ${x} ${y}`),
      'release 1 280 240',
      'frame',
      'capture quick',
      'key m',
    ],
  },
  {
    name: 'object keys',
    lines: [
      ...repeat(['key g'], 9), 'key t', 'key t', ...repeat(['key j'], 9), 'key ,', 'key ,',
      'capture objects',
      ...repeat(['key f', 'key v', 'key i', 'key k'], 3),
      'key m',
    ],
  },
  {
    // Up over most of the window zooms in; then Shift is let go before the
    // button, so the release is a plain one.
    name: 'Shift-drag zoom',
    lines: [
      'keydown Shift',
      ...dragLines(line([320, 400], [320, 100], 30)),
      'capture zoomed',
      'keyup Shift',
      'keydown Shift',
      'press 1 320 100',
      ...line([320, 100], [330, 200], 10).slice(1).map(([x, y]) => `drag ${x} ${y}`),
      'frame',
      'keyup Shift',
      'release 1 330 200',
      // The zoom was not ended by that release: a plain drag zooms on.
      ...dragLines(line([300, 300], [340, 260], 8)),
      'capture zoomed-on',
      // Down the whole window three times: out to the widest view, 0.3.
      'keydown Shift',
      ...repeat(dragLines(line([320, 20], [320, 460], 22)), 3),
      'keyup Shift',
      'capture widest',
      'key m',
    ],
  },
  { name: 'W then S', lines: ['key W', 'capture outlines', 'key S', 'capture filled', 'key m'] },
  {
    name: 'unlisted keys',
    lines: [
      'key T', 'key w', 'key s', 'key M', 'key a', 'key 1', 'key .', 'key space',
      'key F1', 'key Home', 'key Page_Down', 'key Insert', 'key Delete', 'key BackSpace', 'key Return',
      'key m',
    ],
  },
  {
    name: 'other buttons, and a left press with Ctrl or Alt',
    lines: [
      ...dragLines(line([300, 200], [360, 260], 6), { button: 2, motion: 'move' }),
      ...dragLines(line([300, 200], [240, 280], 6), { button: 3, motion: 'move' }),
      'keydown Ctrl',
      ...dragLines(line([300, 200], [350, 220], 5), { motion: 'move' }),
      'keyup Ctrl',
      'keydown Alt',
      ...dragLines(line([300, 200], [280, 150], 5), { motion: 'move' }),
      'keyup Alt',
      'key m',
      // The middle button pressed and let go during a left drag.
      'press 1 200 200',
      ...line([200, 200], [230, 230], 5).slice(1).map(([x, y]) => `drag ${x} ${y}`),
      'press 2 230 230',
      ...line([230, 230], [260, 250], 5).slice(1).map(([x, y]) => `drag ${x} ${y}`),
      'release 2 260 250',
      ...line([260, 250], [280, 300], 5).slice(1).map(([x, y]) => `drag ${x} ${y}`),
      'frame',
      'release 1 280 300',
      'key m',
    ],
  },
  {
    // Out past the right and bottom edges (the desktop window sits at the
    // screen's top-left, so it cannot be left upwards or leftwards), released
    // there; a later motion with no button held turns nothing.
    name: 'a drag leaving the window, released outside',
    lines: [
      ...dragLines([...line([500, 300], [640, 420], 10), ...line([650, 430], [760, 560], 10)]),
      'capture outside',
      'key m',
      'move 600 400',
      'move 400 300',
      'frame',
      'key m',
    ],
  },
  {
    // A press and release without moving changes nothing: the arrow move
    // stays in the working matrix.
    name: 'a click without moving keeps the arrow moves',
    lines: ['key Right', 'frame', 'press 1 300 200', 'release 1 300 200', 'key m'],
  },
  {
    name: 'Escape in the middle of a drag',
    lines: ['press 1 300 200', ...line([300, 200], [340, 260], 6).slice(1).map(([x, y]) => `drag ${x} ${y}`)],
  },
];
