// Hands emscripten's runtime the canvas of the empty benchmark page before
// empty.js loads (no inline script: the page's policy forbids it).
'use strict';
/* exported Module */
var Module = {
  canvas: document.getElementById('canvas'),
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
};
