// The live state panel beside the view (<section id="state">). After each
// frame the viewer draws, it shows the numbers the viewer holds: the working
// modelview matrix, the square's and the triangle's own matrices, the
// trackball's quaternion and its composition count, the field of view and
// the zoom. They come from the WebAssembly module's one accessor,
// viewer_state() (web/panel/state.cpp), as the %g text the console's dump
// prints. The numbers whose text changed in the last update (the last frame
// that changed any) are marked data-changed. For each key or button press
// the GLUT layer delivers (its 'viewerinput' event) the panel names the
// operation: which frame it works in and on which side of the product.
// Nothing here draws, polls or sets a timer: an idle viewer costs nothing.
'use strict';

(function () {
  var panel = document.getElementById('state');
  if (!panel) return;
  var operation = document.getElementById('operation');
  var trackball = document.getElementById('trackball');

  // The accessor's numbers in its order, each with the element that shows it.
  var holders = [];
  ['modelview', 'square', 'triangle'].forEach(function (id) {
    var table = document.getElementById(id);
    for (var k = 0; k < 16; k++) holders.push(table.querySelector('td[data-element="' + k + '"]'));
  });
  ['w', 'x', 'y', 'z', 'angle', 'axis-x', 'axis-y', 'axis-z', 'compositions', 'fov', 'zoom'].forEach(function (name) {
    holders.push(panel.querySelector('[data-value="' + name + '"]'));
  });
  var COMPOSITIONS = 56; // index of the count in the accessor's line

  // Each cell holds its number in a box of fixed size, so that a new number
  // lays out that box alone, not the tables or the page; in it the whole
  // part and the rest (point, fraction, exponent) in two spans of fixed
  // width, so the points of a column line up. The cell's text stays the
  // number's text.
  var parts = holders.map(function (holder) {
    var box = holder.appendChild(document.createElement('span'));
    var whole = box.appendChild(document.createElement('span'));
    var rest = box.appendChild(document.createElement('span'));
    box.className = 'box';
    whole.className = 'whole';
    rest.className = 'rest';
    return [whole.appendChild(document.createTextNode('')), rest.appendChild(document.createTextNode(''))];
  });

  var texts = holders.map(function () {
    return null;
  });
  var marked = holders.map(function () {
    return false;
  });
  var updates = 0;

  // Only a part whose text differs is written: each write lays out and
  // paints its box again.
  function show(i, text) {
    var point = text.search(/[.e]/);
    if (point < 0) point = text.length;
    var whole = text.slice(0, point);
    var rest = text.slice(point);
    if (parts[i][0].data !== whole) parts[i][0].data = whole;
    if (parts[i][1].data !== rest) parts[i][1].data = rest;
  }

  // The accessor's line: ASCII numbers separated by single spaces. (A
  // TextDecoder reads it some 20 times faster than String.fromCharCode.)
  var decoder = new TextDecoder();
  function readState(program) {
    var heap = program.HEAPU8;
    var start = program._viewer_state();
    return decoder.decode(heap.subarray(start, heap.indexOf(0, start))).split(' ');
  }

  // The running program (page.js hands it out; Start again makes a new one),
  // and the one the panel last read: a new program's first state marks
  // nothing.
  var shown = null;

  function update() {
    var program = window.viewerModule || {};
    // Another program behind the same page (the GLUT layer's test echo) has
    // no accessor, and no panel.
    if (typeof program._viewer_state !== 'function') {
      panel.hidden = true;
      return;
    }
    var next = readState(program);
    var first = texts[0] === null || program !== shown;
    shown = program;
    var changed = false;
    for (var i = 0; i < next.length; i++) {
      if (next[i] !== texts[i]) {
        changed = true;
        break;
      }
    }
    if (!changed) return; // a frame that changed nothing leaves the panel as it is
    for (var j = 0; j < holders.length; j++) {
      var differs = !first && next[j] !== texts[j];
      if (next[j] !== texts[j]) show(j, next[j]);
      if (differs !== marked[j]) {
        if (differs) holders[j].setAttribute('data-changed', '');
        else holders[j].removeAttribute('data-changed');
        marked[j] = differs;
      }
    }
    if (next[COMPOSITIONS] !== texts[COMPOSITIONS]) trackball.setAttribute('data-compositions', next[COMPOSITIONS]);
    texts = next;
    panel.setAttribute('data-updates', String(++updates));
  }

  // ---- the last operation ---------------------------------------------------

  var SHIFT = 1;
  var CTRL = 2;
  var ALT = 4;
  var MINUS = '\u2212';
  var TIMES = ' \u00d7 ';

  function withModifiers(modifiers, name) {
    return (modifiers & SHIFT ? 'Shift+' : '') + (modifiers & CTRL ? 'Ctrl+' : '') + (modifiers & ALT ? 'Alt+' : '') + name;
  }

  // GLUT's special keys the viewer binds, with the move each one makes.
  var ARROWS = {
    100: ['Left', 'R_y(' + MINUS + '1\u00b0)'],
    101: ['Up', 'T(0, 0, 1)'],
    102: ['Right', 'R_y(1\u00b0)'],
    103: ['Down', 'T(0, 0, ' + MINUS + '1)'],
  };

  // The keyboard callback's bytes the viewer binds.
  var OBJECT_KEYS = {
    t: ['square', 'T(0, 0, 1)'],
    v: ['square', 'T(0, 0, ' + MINUS + '1)'],
    f: ['square', 'R_y(' + MINUS + '5\u00b0)'],
    g: ['square', 'R_y(5\u00b0)'],
    i: ['triangle', 'T(0, 0, 1)'],
    ',': ['triangle', 'T(0, 0, ' + MINUS + '1)'],
    j: ['triangle', 'R_y(' + MINUS + '5\u00b0)'],
    k: ['triangle', 'R_y(5\u00b0)'],
  };
  var OTHER_KEYS = {
    W: ['the square and the triangle drawn as outlines', 'no matrix changes'],
    S: ['the square and the triangle filled', 'no matrix changes'],
    m: ['prints the modelview matrix on the console', 'nothing changes'],
    '\u001b': ['the viewer ends', 'nothing changes'],
  };

  // [input, what it does, equation] for a delivered input, or null for one
  // the viewer does nothing with (releases, unbound keys and buttons).
  function describe(d) {
    var bound = d.modifiers & (SHIFT | CTRL | ALT); // the bits the viewer binds on
    if (d.callback === 'special' && ARROWS[d.key]) {
      var arrow = ARROWS[d.key];
      var input = withModifiers(bound, arrow[0]);
      if (bound === SHIFT) {
        return [input, 'a move in the scene\u2019s frame, multiplied on the right', 'working = working' + TIMES + arrow[1]];
      }
      return [input, 'a move in the eye\u2019s frame, multiplied on the left', 'working = ' + arrow[1] + TIMES + 'working'];
    }
    if (d.callback === 'keyboard') {
      var c = String.fromCharCode(d.key);
      var name = c === '\u001b' ? 'Escape' : c;
      if (OBJECT_KEYS.hasOwnProperty(c)) {
        var object = OBJECT_KEYS[c];
        return [name, 'the ' + object[0] + ' in its own frame: its matrix multiplied on the right',
          object[0] + ' = ' + object[0] + TIMES + object[1]];
      }
      if (OTHER_KEYS.hasOwnProperty(c)) return [name, OTHER_KEYS[c][0], OTHER_KEYS[c][1]];
      return null;
    }
    if (d.callback === 'mouse' && d.button === 0 && d.state === 0) {
      if (bound === 0) {
        return ['Left drag', 'the trackball: the view rebuilt at each frame of the drag from the base view T(0, ' +
          MINUS + '1, ' + MINUS + '8) and the quaternion below', 'working = base view' + TIMES + 'R(quaternion)'];
      }
      if (bound === SHIFT) {
        return ['Shift+left drag', 'the zoom: only the projection changes, the modelview does not',
          'field of view = 45\u00b0 / zoom'];
      }
    }
    return null;
  }

  // The live region is written once per key or button press the viewer
  // acts on; drag motions do not come here. Of a history's inputs (a
  // program started on one), only the last that names an operation is
  // written, once the history is through.
  var replayed = null;
  function name(e) {
    var described = describe(e.detail);
    if (!described) return;
    if (e.detail.replayed) {
      replayed = described;
      return;
    }
    showOperation(described);
  }

  function showOperation(described) {
    var input = document.createElement('strong');
    input.textContent = described[0];
    var equation = document.createElement('code');
    equation.textContent = described[2];
    operation.replaceChildren(input, ': ' + described[1] + ': ', equation);
  }

  // A program started afresh has done nothing yet; one started on a history
  // names that history's last operation as it delivers it.
  var none = operation.textContent;
  window.addEventListener('viewerstart', function () {
    operation.textContent = none;
    replayed = null;
  });
  window.addEventListener('viewerreplayed', function () {
    if (replayed) showOperation(replayed);
    replayed = null;
  });

  window.addEventListener('viewerframe', update);
  window.addEventListener('viewerinput', name);
})();
