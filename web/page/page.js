// The page around the viewer: hands the runtime its canvas, shows the
// program's standard output on the console as ISO-8859-1 (one character a
// byte, the French messages marked as French), says so on the page when the
// viewer ends, cannot start or loses its WebGL context, starts it again in
// place after it ended, and sizes the workbench's view and console to the
// screen (page.css lays them out). It also starts the program afresh on a
// history (history.js's undo, redo, slider and links): the new program
// receives those inputs before any other, and the console shows what they
// printed, written at once.
'use strict';

(function () {
  var canvas = document.getElementById('canvas');
  var output = document.getElementById('console');
  var notice = document.getElementById('notice');
  var line = ''; // the console's unfinished last line, already shown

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

  // The viewer's messages in French: the arrows' and the left button's.
  var FRENCH = /^(Shift-)?(Fl\xe8che|Bouton) /;

  // ---- the workbench's sizes, for page.css: --fit-width, --view-width and
  // --console-lines, from the layout page.css chose (--layout) and what it
  // puts on the first screen with the view ----

  var workbench = document.querySelector('.viewer');
  var windowBox = canvas.parentNode;
  var viewColumn = windowBox.parentNode;
  var consoleSize = document.getElementById('console-size');
  var MIN_WIDTH = 240; // the narrowest view, CSS px
  var KEEP = 8; // room kept under the first screen's last line, CSS px
  var CONSOLE_LINES = [7, 20]; // beside the view on a wide screen: at least, at most
  var CONSOLE_LINES_UNDER = 12; // elsewhere
  var enlarged = false;

  // The widest view whose height is `height` or less: a multiple of 4 px,
  // so that its height (4:3) is whole pixels too.
  function widthFor(height) {
    return Math.max(MIN_WIDTH, Math.floor((height * 4) / 3 / 4) * 4);
  }

  function px(element, property) {
    return parseFloat(getComputedStyle(element)[property]) || 0;
  }

  // The console's box around its lines: padding and border, CSS px.
  function consoleChrome() {
    return px(output, 'paddingTop') + px(output, 'paddingBottom') + px(output, 'borderTopWidth') + px(output, 'borderBottomWidth');
  }

  function setProperty(name, value) {
    var style = document.documentElement.style;
    if (style.getPropertyValue(name) !== value) style.setProperty(name, value);
  }

  function fit() {
    var layout = getComputedStyle(workbench).getPropertyValue('--layout').trim();
    var screen = document.documentElement.clientHeight;
    var top = windowBox.getBoundingClientRect().top + window.scrollY;
    var gap = px(workbench, 'rowGap');
    var lineHeight = px(output, 'lineHeight');
    // What goes under the window on the first screen: its toolbar, and on a
    // wide screen the console's title and its fewest lines; on a narrow one
    // the panel down to the modelview table, if that leaves a view of half
    // the column's width or more.
    var toolbar = viewColumn.offsetHeight - windowBox.offsetHeight;
    var room = screen - top - KEEP - toolbar;
    var width = widthFor(room);
    if (layout === 'wide') {
      var bar = consoleSize.parentNode;
      width = widthFor(room - gap - bar.offsetHeight - px(bar, 'marginBottom') - consoleChrome() - CONSOLE_LINES[0] * lineHeight);
    } else if (layout === 'narrow') {
      var state = document.getElementById('state');
      var modelview = document.getElementById('modelview');
      if (state && modelview && !state.hidden) {
        var panel = modelview.getBoundingClientRect().bottom - state.getBoundingClientRect().top;
        var withPanel = widthFor(room - gap - panel);
        if (withPanel >= viewColumn.clientWidth / 2) width = withPanel;
      }
    }
    setProperty('--fit-width', width + 'px');
    // The column as laid out now, within which the view is as wide as fits.
    setProperty('--view-width', Math.min(width, Math.floor(viewColumn.clientWidth / 4) * 4) + 'px');

    // The console: beside the view, down to the first screen's bottom; else
    // a fixed number of lines; enlarged, as many as the screen shows.
    var lines = CONSOLE_LINES_UNDER;
    if (layout === 'wide') {
      var free = screen - KEEP - (output.getBoundingClientRect().top + window.scrollY) - consoleChrome();
      lines = Math.min(CONSOLE_LINES[1], Math.max(CONSOLE_LINES[0], Math.floor(free / lineHeight)));
    }
    if (enlarged) {
      var full = screen - 2 * KEEP - consoleSize.parentNode.offsetHeight - consoleChrome();
      lines = Math.max(lines, Math.floor(full / lineHeight));
    }
    setProperty('--console-lines', String(lines));
  }
  fit();
  window.addEventListener('resize', fit);
  // A new default font size reflows the page without a resize event: the
  // title's size follows it. (Nothing that the viewer's numbers change is
  // watched: the view keeps its size while they change.)
  if (typeof ResizeObserver === 'function') new ResizeObserver(fit).observe(document.querySelector('header'));

  // Enlarge: the console as tall as the screen, scrolled into view; again,
  // back to its size in the workbench. Pressing it leaves the keyboard focus
  // where it was (on the view, for the keys), as the on-screen buttons do.
  consoleSize.addEventListener('mousedown', function (e) {
    e.preventDefault();
  });
  consoleSize.addEventListener('click', function () {
    enlarged = !enlarged;
    consoleSize.setAttribute('aria-pressed', String(enlarged));
    fit();
    if (enlarged) output.parentNode.scrollIntoView({block: 'start'});
    output.scrollTop = output.scrollHeight;
    updateConsoleFocus();
  });

  // Appends `s` to the console; each finished line that is a French message
  // moves into a span marked lang="fr". The console's text stays the bytes.
  function write(s) {
    var pieces = s.split('\n');
    pieces.forEach(function (piece, i) {
      var last = output.lastChild;
      if (piece) {
        if (last && last.nodeType === Node.TEXT_NODE) last.appendData(piece);
        else output.appendChild(document.createTextNode(piece));
        line += piece;
      }
      if (i === pieces.length - 1) return;
      if (FRENCH.test(line)) {
        var text = output.lastChild;
        text.splitText(text.length - line.length); // text now ends before the line
        var french = document.createElement('span');
        french.lang = 'fr';
        french.appendChild(text.nextSibling);
        output.appendChild(french);
        output.appendChild(document.createTextNode('\n'));
      } else {
        last = output.lastChild;
        if (last && last.nodeType === Node.TEXT_NODE) last.appendData('\n');
        else output.appendChild(document.createTextNode('\n'));
      }
      line = '';
    });
  }

  // The whole console at once, from empty (what a history printed): the
  // same text and French spans as write() makes, one text node for each run
  // of other lines, so that a long history costs one pass.
  function writeAll(s) {
    var lines = s.split('\n');
    var tail = lines.pop();
    var nodes = document.createDocumentFragment();
    var plain = '';
    lines.forEach(function (text) {
      if (!FRENCH.test(text)) {
        plain += text + '\n';
        return;
      }
      if (plain) nodes.appendChild(document.createTextNode(plain));
      var french = document.createElement('span');
      french.lang = 'fr';
      french.textContent = text;
      nodes.appendChild(french);
      plain = '\n';
    });
    plain += tail;
    if (plain) nodes.appendChild(document.createTextNode(plain));
    output.appendChild(nodes);
    line = tail;
  }

  // A console that scrolls, down or sideways (on a narrow screen its lines
  // are wider than its box from the first dump on), takes the keyboard
  // focus, so that its lines can be scrolled without a pointer.
  function updateConsoleFocus() {
    if (output.scrollHeight > output.clientHeight || output.scrollWidth > output.clientWidth) output.tabIndex = 0;
    else output.removeAttribute('tabindex');
  }
  window.addEventListener('resize', updateConsoleFocus);
  // A new default font size reflows the page without a resize event.
  if (typeof ResizeObserver === 'function') new ResizeObserver(updateConsoleFocus).observe(document.body);

  function onContextLost() {
    document.documentElement.dataset.error = 'context-lost';
    show('The browser took the viewer\'s WebGL context away (a graphics reset, or too many pages using WebGL). ' +
      'Reload the page to start it again.', 'failed');
  }

  // The program's WebAssembly, compiled once for every run of the page:
  // each run instantiates it afresh (its own memory), without fetching and
  // compiling it again.
  var compiled = null;
  function compile() {
    if (!compiled) {
      var url = 'transform-viewer.wasm';
      var fetched = fetch(url, {credentials: 'same-origin'});
      compiled = (WebAssembly.compileStreaming
        ? WebAssembly.compileStreaming(fetched).catch(function () {
          return fetch(url, {credentials: 'same-origin'}).then(function (response) {
            return response.arrayBuffer();
          }).then(WebAssembly.compile);
        })
        : fetched.then(function (response) {
          return response.arrayBuffer();
        }).then(WebAssembly.compile));
      compiled.catch(function () {
        compiled = null; // the next run tries again
      });
    }
    return compiled;
  }

  // The runtime's settings and the page's side of its calls (its Module),
  // new for each run of the program; `history` the inputs it starts with.
  function newModule(history) {
    var held = history && history.length ? [] : null; // output while the history plays
    var module = {
      canvas: canvas,
      viewerHistory: history,
      instantiateWasm: function (imports, receive) {
        compile().then(function (compiledModule) {
          return WebAssembly.instantiate(compiledModule, imports).then(function (instance) {
            receive(instance, compiledModule);
          });
        }).catch(function (error) {
          module.onAbort(error);
        });
        return {};
      },
      viewerRecord: function (event) {
        if (window.viewerHistory) window.viewerHistory.record(event);
      },
      viewerStarted: function () {
        if (held) {
          var text = held.join('');
          held = null;
          writeAll(text);
          output.scrollTop = output.scrollHeight;
          updateConsoleFocus();
        }
        started();
      },
      viewerOutput: function (fd, bytes) {
        if (fd === 1 && held) {
          held.push(latin1(bytes));
        } else if (fd === 1) {
          write(latin1(bytes));
          output.scrollTop = output.scrollHeight;
          updateConsoleFocus();
        } else {
          console.warn(latin1(bytes));
        }
      },
      viewerEnded: function (status) {
        canvas.classList.add('ended');
        show('The viewer has ended (exit status ' + status + '). Start it again here, or reload the page. ', 'ended');
        var again = document.createElement('button');
        again.type = 'button';
        again.id = 'start-again';
        again.textContent = 'Start again';
        again.addEventListener('click', function () {
          restart(null, 'again');
        });
        notice.appendChild(again);
        if (!replaced || document.activeElement === document.body) again.focus({preventScroll: true});
        window.dispatchEvent(new CustomEvent('viewerended', {detail: {status: status}}));
      },
      viewerFailed: function () {
        canvas.hidden = true;
        show('This browser cannot run the viewer: it has no WebGL 2 (or it is switched off). ' +
          'Try a current Firefox, Chrome, Edge or Safari with hardware acceleration on.', 'failed');
      },
      onAbort: function () {
        document.documentElement.dataset.error = 'abort';
        starting = false;
        show('The viewer stopped with an internal error (see the browser console). Reload the page to start it again.', 'failed');
      },
    };
    return module;
  }

  // Runs the program: a new instance of the runtime (transform-viewer.js's
  // factory), with its own memory and GLUT state.
  // A start in flight (its program not yet through its history), and the
  // one asked for meanwhile, which replaces any asked for before it.
  var starting = false;
  var next = null;
  var replaced = false; // this run replaced a running program (a rebuild)

  function started() {
    starting = false;
    if (next) {
      var again = next;
      next = null;
      restart(again.history, again.why);
    }
  }

  function run(history, why) {
    if (typeof createViewer !== 'function') {
      document.documentElement.dataset.error = 'no-runtime';
      show('The viewer\'s program did not load. Reload the page to try again.', 'failed');
      return;
    }
    starting = true;
    // The running program's Module, for the on-screen controls (buttons.js).
    window.viewerModule = newModule(history);
    window.dispatchEvent(new CustomEvent('viewerstart', {detail: {why: why, history: history}}));
    // A failed start rejects; onAbort has said so on the page already.
    createViewer(window.viewerModule).catch(function () {
      starting = false;
    });
  }

  // Runs the program again from its start-up, without a reload: a fresh
  // canvas (a fresh WebGL context, no state left from the last run), an
  // empty console, and a new instance of the runtime, which first receives
  // `history` (none: a fresh start). `why` tells the page's listeners
  // ('again': Start again; 'history': a step through the history).
  function restart(history, why) {
    if (starting) {
      next = {history: history, why: why};
      return;
    }
    var old = window.viewerModule;
    if (old && old.viewerStop) old.viewerStop();
    var hadFocus = document.activeElement === canvas || why === 'again';
    replaced = why !== 'again';
    canvas.removeEventListener('webglcontextlost', onContextLost);
    // The old context goes now rather than when the browser runs short of
    // them, which would take the oldest one still in use.
    var context = canvas.getContext('webgl2');
    var lose = context && context.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    var fresh = canvas.cloneNode(false);
    fresh.classList.remove('ended');
    fresh.style.cursor = '';
    canvas.replaceWith(fresh);
    canvas = fresh;
    canvas.addEventListener('webglcontextlost', onContextLost);
    notice.hidden = true;
    notice.textContent = '';
    output.textContent = '';
    line = '';
    updateConsoleFocus();
    var data = document.documentElement.dataset;
    delete data.exitStatus;
    delete data.ready;
    delete data.frames;
    if (hadFocus) canvas.focus({preventScroll: true});
    run(history, why);
  }

  // For history.js: the program afresh on `history` (a list of events).
  window.viewerRebuild = function (history) {
    restart(history, 'history');
  };

  canvas.addEventListener('webglcontextlost', onContextLost);
  canvas.focus({preventScroll: true});
  // The runtime's script comes after this one (both deferred); both have run
  // by now, and history.js has read the link the page was opened with.
  document.addEventListener('DOMContentLoaded', function () {
    run(window.viewerHistory ? window.viewerHistory.initial() : null, 'load');
  });
})();
