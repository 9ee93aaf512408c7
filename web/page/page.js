// The page around the viewer: hands the runtime its canvas, shows the
// program's standard output on the console as ISO-8859-1 (one character a
// byte), says so on the page when the viewer ends, cannot start or loses
// its WebGL context, and keeps the window within the screen's height.
'use strict';

(function () {
  var canvas = document.getElementById('canvas');
  var output = document.getElementById('console');
  var notice = document.getElementById('notice');
  var text = output.appendChild(document.createTextNode(''));

  function show(message, kind) {
    notice.textContent = message;
    notice.className = 'notice ' + kind;
    notice.hidden = false;
  }

  function latin1(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 8192) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return s;
  }

  window.Module = {
    canvas: canvas,
    viewerOutput: function (fd, bytes) {
      if (fd === 1) {
        text.appendData(latin1(bytes));
        output.scrollTop = output.scrollHeight;
      } else {
        console.warn(latin1(bytes));
      }
    },
    viewerEnded: function (status) {
      canvas.classList.add('ended');
      show('The viewer has ended (exit status ' + status + '). Reload the page to start it again.', 'ended');
    },
    viewerFailed: function () {
      canvas.hidden = true;
      show('This browser cannot run the viewer: it has no WebGL 2 (or it is switched off). ' +
        'Try a current Firefox, Chrome, Edge or Safari with hardware acceleration on.', 'failed');
    },
    onAbort: function () {
      document.documentElement.dataset.error = 'abort';
      show('The viewer stopped with an internal error (see the browser console). Reload the page to start it again.', 'failed');
    },
  };

  // The widest window whose height fits the screen from where the window
  // starts, for page.css (--fit-width), so that a short screen (a phone on
  // its side, a page zoomed to 200 %) shows it whole on its first screen.
  // A multiple of 4 px, so the height is whole pixels too; the header above
  // does not depend on it.
  var view = canvas.parentNode;
  function fit() {
    var top = view.getBoundingClientRect().top + window.scrollY;
    var room = document.documentElement.clientHeight - top - 8;
    var width = Math.max(240, Math.floor((room * 4) / 3 / 4) * 4);
    document.documentElement.style.setProperty('--fit-width', width + 'px');
  }
  fit();
  window.addEventListener('resize', fit);

  canvas.addEventListener('webglcontextlost', function () {
    document.documentElement.dataset.error = 'context-lost';
    show('The browser took the viewer\'s WebGL context away (a graphics reset, or too many pages using WebGL). ' +
      'Reload the page to start it again.', 'failed');
  });

  canvas.focus({preventScroll: true});
})();
