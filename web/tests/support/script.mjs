// The input scripts both players understand: the desktop player
// (tools/play_desktop.cpp, real XTEST input) and the browser player
// (browser.mjs, puppeteer's real input events). One command a line; a line
// whose first word starts with `#` is a comment; positions are window
// pixels from the window's (the canvas's) top-left corner:
//   key K            press and release K: a character (a capital is typed with
//                    Shift held) or Up Down Left Right Escape Tab Return
//                    BackSpace Delete Home End Page_Up Page_Down Insert F1..F12
//                    space
//   keydown K        press K alone (also Shift, Ctrl, Alt); keyup K releases it
//   press B X Y      move to (X, Y), then press button B (1 left, 2 middle,
//                    3 right); release B X Y likewise
//   move X Y         a pointer motion the viewer does not answer with a frame
//   drag X Y         a pointer motion the viewer answers with a frame
//   burst X Y        a pointer motion sent right after the one before, without
//                    waiting for it to be handled: in Chromium a run of
//                    these reaches the page as one event with the positions
//                    merged in it; in Firefox, and on the desktop, the same
//                    as move
//   frame            wait until the window shows everything sent so far
//   capture NAME     the same, then keep the frame as NAME

const ARITY = { key: 1, keydown: 1, keyup: 1, press: 3, release: 3, move: 2, drag: 2, burst: 2, frame: 0, capture: 1 };

export function parseScript(text) {
  const commands = [];
  text.split('\n').forEach((line, index) => {
    const words = line.trim().split(/\s+/).filter(Boolean);
    if (words.length === 0 || words[0].startsWith('#')) return;
    const [verb, ...args] = words;
    if (!(verb in ARITY)) throw new Error(`line ${index + 1}: unknown command ${verb}`);
    if (args.length !== ARITY[verb]) throw new Error(`line ${index + 1}: ${verb} takes ${ARITY[verb]} argument(s)`);
    commands.push({ verb, args });
  });
  return commands;
}

// A left-button drag through `points` ([x, y] window pixels): pressed at the
// first, one motion each to the others, a frame drawn after the last motion
// while the button is still down (the working matrix follows the trackball
// only in frames drawn during the drag), released at the last. `motion` is
// 'drag' when the viewer answers each motion with a frame, else 'move'.
export function dragLines(points, { button = 1, motion = 'drag' } = {}) {
  const [first, ...rest] = points;
  const last = points[points.length - 1];
  return [
    `press ${button} ${first[0]} ${first[1]}`,
    ...rest.map(([x, y]) => `${motion} ${x} ${y}`),
    'frame',
    `release ${button} ${last[0]} ${last[1]}`,
  ];
}

// `steps` points from `from` to `to` (both included, `from` first), rounded
// to whole pixels.
export function line(from, to, steps) {
  return Array.from({ length: steps + 1 }, (_, i) => [
    Math.round(from[0] + ((to[0] - from[0]) * i) / steps),
    Math.round(from[1] + ((to[1] - from[1]) * i) / steps),
  ]);
}

export function repeat(lines, times) {
  return Array.from({ length: times }, () => lines).flat();
}
