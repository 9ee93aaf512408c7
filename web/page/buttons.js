// The on-screen controls: a button for every key of the controls table and
// for short trackball turns and zooms, so that the viewer works by touch, by
// pointer or by keyboard and screen reader alone. Each button goes through
// the viewer's GLUT (web/glut/glut.js: viewerKey, viewerShift and viewerDrag
// on the running program's Module, which page.js hands out as
// window.viewerModule), the way the real key or drag does, so the console
// prints exactly what they print.
'use strict';

(function () {
  // The keys, named as the controls table writes them, with the DOM's name
  // for each (the same name when it is a character). Shift is a toggle.
  var KEYS = [
    {group: 'Camera', keys: [['Up', 'ArrowUp'], ['Down', 'ArrowDown'], ['Left', 'ArrowLeft'], ['Right', 'ArrowRight'], ['Shift']]},
    {group: 'Square', keys: [['t'], ['v'], ['f'], ['g']]},
    {group: 'Triangle', keys: [['i'], [','], ['j'], ['k']]},
    {group: 'Objects and viewer', keys: [['W'], ['S'], ['m'], ['Escape']]},
  ];

  // A drag's length, window pixels (the window is 640 x 480), and its
  // motions: a turn of about 11 degrees, a zoom by about 1.1.
  var TURN = 60;
  var ZOOM = 48;
  var STEPS = 6;
  var CENTRE = [320, 240];
  // Name, the drag's direction, and whether Shift is held (a zoom).
  var DRAGS = [
    ['Turn left', -1, 0, false], ['Turn right', 1, 0, false],
    ['Turn up', 0, -1, false], ['Turn down', 0, 1, false],
    ['Zoom in', 0, -1, true], ['Zoom out', 0, 1, true],
  ];

  var bar = document.getElementById('buttons');
  if (!bar) return;
  var all = [];
  var shift = null;

  function module() {
    return window.viewerModule || {};
  }

  function group(label) {
    var box = document.createElement('div');
    box.className = 'button-group';
    box.setAttribute('role', 'group');
    box.setAttribute('aria-label', label);
    var title = document.createElement('span');
    title.className = 'button-group-title';
    title.setAttribute('aria-hidden', 'true'); // the group's name says it
    title.textContent = label;
    box.appendChild(title);
    bar.appendChild(box);
    return box;
  }

  function button(box, name, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = name;
    b.addEventListener('click', action);
    box.appendChild(b);
    all.push(b);
    return b;
  }

  KEYS.forEach(function (row) {
    var box = group(row.group);
    row.keys.forEach(function (key) {
      var name = key[0];
      var domKey = key[1] || name;
      if (name === 'Shift') {
        shift = button(box, name, function () {
          var on = shift.getAttribute('aria-pressed') !== 'true';
          if (!module().viewerShift) return;
          module().viewerShift(on);
          shift.setAttribute('aria-pressed', String(on));
        });
        shift.setAttribute('aria-pressed', 'false');
        shift.classList.add('toggle');
        return;
      }
      var b = button(box, name, function () {
        if (module().viewerKey) module().viewerKey(domKey);
      });
      if (name.length === 1) b.classList.add('key');
    });
  });

  var drags = group('Trackball');
  DRAGS.forEach(function (drag) {
    var length = drag[3] ? ZOOM : TURN;
    var points = [];
    for (var i = 0; i <= STEPS; i++) {
      var d = Math.round((length * i) / STEPS);
      points.push([CENTRE[0] + drag[1] * d, CENTRE[1] + drag[2] * d]);
    }
    button(drags, drag[0], function () {
      if (module().viewerDrag) module().viewerDrag(points, drag[3] ? 1 : 0);
    });
  });

  // A press on a button leaves the keyboard focus where it was (on the
  // view, for the keys); Tab and the keyboard still reach every button.
  bar.addEventListener('mousedown', function (e) {
    if (e.target.closest('button')) e.preventDefault();
  });

  // The buttons rest while no viewer runs; a new run starts without Shift.
  function update() {
    var ended = document.documentElement.dataset.exitStatus !== undefined;
    all.forEach(function (b) {
      b.disabled = ended;
    });
    if (ended) shift.setAttribute('aria-pressed', 'false');
  }
  new MutationObserver(update).observe(document.documentElement, {attributes: true, attributeFilter: ['data-exit-status']});
  // A program started afresh (history.js's undo and redo) holds no Shift.
  window.addEventListener('viewerstart', function () {
    shift.setAttribute('aria-pressed', 'false');
  });
})();
