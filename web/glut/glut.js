// Our own GLUT over the DOM for the WebAssembly build of the viewer: the
// window is the page's canvas, and browser input reaches the viewer's
// handlers with the values freeglut gives them on X (button and key numbers,
// control characters, modifier bits, window-pixel coordinates), one call per
// event, in order. Linked with --js-library; declared in
// web/include/GL/freeglut.h.
//
// The page is reached through one port alone, Module.session, which the
// page's session (web/page/session.js) gives each program: what was
// delivered, each frame, the end, and the verbs of the page's on-screen
// controls go through it. The page's history (web/page/history.js) is kept
// here, where the inputs reach the program: each callback delivered, with
// its arguments and modifiers, after any merging of motions, goes to the
// port's record() as an event (the shapes are listed in
// web/page/history-code.js). A program whose port holds a history receives
// those events first, in order, before any input of its own, and draws only
// the frame that shows their end.

var LibraryViewerGlut = {
  $TVGlut__deps: ['$TVGL', '$getWasmTableEntry'],
  $TVGlut: {
    canvas: null,
    width: 640, // window size in pixels, from glutInitWindowSize
    height: 480,
    // Handlers registered by the program: table indices, 0 when unset.
    display: 0,
    idle: 0,
    reshape: 0,
    mouse: 0,
    motion: 0,
    keyboard: 0,
    special: 0,
    specialUp: 0,
    modifiers: -1, // GLUT_ACTIVE_* bits during an input callback, else -1
    held: 0, // GLUT buttons held that were pressed in our window, bit per button
    pointerId: -1, // the pointer that holds them
    // Fingers on the canvas: pointerId -> [clientX, clientY]. One finger's
    // press waits for its first move or its lift, so that a second finger
    // landing first makes a pinch, not a turn.
    touches: {},
    touchPress: null, // {id, at, modifiers} of one finger not yet pressed
    pinch: null, // {ids, distance, applied, x, y} while two fingers zoom
    touchIgnored: false, // fingers left over from a pinch, until all lift
    x: 0, // last pointer position, window pixels
    y: 0,
    heldModifierKeys: 0, // which Shift, Ctrl, Alt and Meta keys are held, left and right
    latched: 0, // GLUT_ACTIVE_* bits held by the page's on-screen toggles
    redisplay: false, // a frame is requested and not drawn yet
    frames: 0,
    idleTimer: 0,
    running: false, // input and drawing are live
    removers: [],
    replaying: false, // events of the port's history are being delivered
    quiet: false, // a frame is drawn for its effect on the program alone

    // The page's port (web/page/session.js); the calls below go nowhere
    // without one.
    port: function () {
      return Module['session'] || {};
    },

    // Hands a delivered event to the page, unless it comes from the history.
    record: function (event) {
      var port = TVGlut.port();
      if (!TVGlut.replaying && port.record) port.record(event);
    },

    // Runs a program callback; exit() inside it ends the viewer.
    call: function (fn) {
      try {
        fn();
      } catch (e) {
        if (e instanceof ExitStatus) {
          TVGlut.end(e.status);
        } else if (e !== 'unwind') {
          TVGlut.stop();
          throw e;
        }
      }
    },

    listen: function (target, type, handler, options) {
      target.addEventListener(type, handler, options);
      TVGlut.removers.push(function () {
        target.removeEventListener(type, handler, options);
      });
    },

    stop: function () {
      TVGlut.running = false;
      TVGlut.removers.forEach(function (remove) {
        remove();
      });
      TVGlut.removers = [];
      clearTimeout(TVGlut.idleTimer);
    },

    end: function (status) {
      TVGlut.stop();
      var port = TVGlut.port();
      if (port.ended) port.ended(status);
    },

    postRedisplay: function () {
      if (TVGlut.redisplay || !TVGlut.running) return;
      TVGlut.redisplay = true;
      if (TVGlut.replaying) return; // the history's frames are its own
      requestAnimationFrame(TVGlut.drawFrame);
    },

    drawFrame: function () {
      if (!TVGlut.redisplay || !TVGlut.running) return;
      TVGlut.redisplay = false;
      if (TVGlut.display) {
        TVGlut.record(['D']);
        TVGlut.call(function () {
          getWasmTableEntry(TVGlut.display)();
        });
      }
    },

    scheduleIdle: function () {
      clearTimeout(TVGlut.idleTimer);
      if (!TVGlut.idle || !TVGlut.running) return;
      TVGlut.idleTimer = setTimeout(function () {
        if (TVGlut.idle) {
          TVGlut.call(function () {
            getWasmTableEntry(TVGlut.idle)();
          });
        }
        TVGlut.scheduleIdle();
      }, 0);
    },

    // Calls an input handler with glutGetModifiers valid inside it, then
    // tells the page what it delivered (the port's input(): the callback's
    // name, its key or button and state, and the modifiers; `replayed` when
    // it comes from a history, whose end the port's replayed() tells).
    // `repeat`: a key press the browser's auto-repeat made, flagged so in
    // the event recorded.
    input: function (fn, modifiers, delivered, event, repeat) {
      if (!fn || !TVGlut.running) return;
      event.push(modifiers);
      if (repeat) event.push(1);
      TVGlut.record(event);
      TVGlut.modifiers = modifiers;
      TVGlut.call(function () {
        fn();
      });
      TVGlut.modifiers = -1;
      if (TVGlut.replaying) return; // a history's inputs: its replayed() tells
      delivered.modifiers = modifiers;
      var port = TVGlut.port();
      if (port.input) port.input(delivered);
    },

    eventModifiers: function (e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) | TVGlut.latched;
    },

    // A pointer position in whole window pixels from the canvas's top-left,
    // negative or beyond the size outside it, as X reports a grabbed pointer.
    // The page may show the window at any CSS size: the position is scaled
    // back to the window's own pixels (multiplied first, so that a position
    // on a window pixel's edge stays on it).
    position: function (e) {
      var canvas = TVGlut.canvas;
      var rect = canvas.getBoundingClientRect();
      var innerWidth = rect.width - 2 * canvas.clientLeft || TVGlut.width;
      var innerHeight = rect.height - 2 * canvas.clientTop || TVGlut.height;
      var x = ((e.clientX - rect.left - canvas.clientLeft) * TVGlut.width) / innerWidth;
      var y = ((e.clientY - rect.top - canvas.clientTop) * TVGlut.height) / innerHeight;
      return [Math.floor(x), Math.floor(y)];
    },

    // DOM `buttons` bits (left 1, right 2, middle 4, back 8, forward 16) as
    // GLUT button bits (left 0, middle 1, right 2; back and forward are X's
    // buttons 8 and 9, which freeglut numbers 7 and 8).
    glutButtons: function (domButtons) {
      return (
        (domButtons & 1 ? 1 << 0 : 0) |
        (domButtons & 4 ? 1 << 1 : 0) |
        (domButtons & 2 ? 1 << 2 : 0) |
        (domButtons & 8 ? 1 << 7 : 0) |
        (domButtons & 16 ? 1 << 8 : 0)
      );
    },

    mouseButton: function (button, state, x, y, modifiers) {
      if (!TVGlut.mouse) return;
      TVGlut.input(function () {
        getWasmTableEntry(TVGlut.mouse)(button, state, x, y);
      }, modifiers, {callback: 'mouse', button: button, state: state}, ['B', button, state, x, y]);
    },

    // The pointer is at (x, y) with buttons held: one motion callback, as X
    // sends one MotionNotify per position and none when it did not change.
    moveTo: function (x, y) {
      if (x === TVGlut.x && y === TVGlut.y) return;
      TVGlut.x = x;
      TVGlut.y = y;
      if (TVGlut.held && TVGlut.motion && TVGlut.running) {
        TVGlut.record(['M', x, y]);
        TVGlut.call(function () {
          getWasmTableEntry(TVGlut.motion)(x, y);
        });
      }
    },

    // Presses and releases that turn the held set into `wanted`, at the
    // event's position (the pointer got there first).
    setButtons: function (wanted, e) {
      var modifiers = TVGlut.eventModifiers(e);
      for (var button = 0; button < 9; button++) {
        var bit = 1 << button;
        if ((TVGlut.held ^ wanted) & bit) {
          var down = (wanted & bit) !== 0;
          if (down) TVGlut.held |= bit;
          else TVGlut.held &= ~bit;
          TVGlut.mouseButton(button, down ? 0 : 1, TVGlut.x, TVGlut.y, modifiers);
        }
      }
      if (!TVGlut.held) TVGlut.pointerId = -1;
    },

    onPointerDown: function (e) {
      if (e.pointerType === 'touch') {
        TVGlut.onTouchDown(e);
        return;
      }
      if (!e.isPrimary || (TVGlut.held && e.pointerId !== TVGlut.pointerId)) return;
      e.preventDefault();
      TVGlut.canvas.focus({preventScroll: true});
      TVGlut.pointerId = e.pointerId;
      TVGlut.capture(e);
      TVGlut.pressAt(e);
    },

    capture: function (e) {
      try {
        TVGlut.canvas.setPointerCapture(e.pointerId);
      } catch (err) {
        // The window listeners still see the drag while over the page.
      }
    },

    // The pointer's buttons pressed where it is.
    pressAt: function (e) {
      var p = TVGlut.position(e);
      TVGlut.moveTo(p[0], p[1]);
      // A first press: buttons still held here lost their release (the
      // page lost the pointer meanwhile), so they are released first.
      if (TVGlut.held) TVGlut.setButtons(0, e);
      // A touch reports buttons = 1: a one-finger drag is a left drag.
      TVGlut.setButtons(TVGlut.glutButtons(e.buttons || 1 << [0, 2, 1, 3, 4][e.button]), e);
    },

    // Moves, chorded presses and releases, and the last release, of the
    // pointer that holds our buttons; tracks any pointer's position.
    onPointerMove: function (e) {
      if (e.pointerType === 'touch' && TVGlut.onTouchMove(e)) return;
      if (!e.isPrimary) return;
      if (!TVGlut.held) {
        if (e.type === 'pointermove') {
          var p = TVGlut.position(e);
          TVGlut.x = p[0];
          TVGlut.y = p[1];
        }
        return;
      }
      if (e.pointerId !== TVGlut.pointerId) return;
      // Chrome hands out moves once per animation frame; the coalesced list
      // holds every position the pointer took since the last one, in order.
      var events = (e.type === 'pointermove' && e.getCoalescedEvents && e.getCoalescedEvents()) || [];
      if (!events.length) events = [e];
      for (var i = 0; i < events.length && TVGlut.running; i++) {
        var q = TVGlut.position(events[i]);
        TVGlut.moveTo(q[0], q[1]);
      }
      if (!TVGlut.running) return;
      var wanted = e.type === 'pointercancel' ? 0 : TVGlut.glutButtons(e.buttons);
      if (wanted !== TVGlut.held) TVGlut.setButtons(wanted, e);
    },

    // ---- touch: one finger turns (a left drag), two fingers pinch (a
    // Shift-left drag, as freeglut would see one: up zooms in) ----

    onTouchDown: function (e) {
      e.preventDefault();
      TVGlut.canvas.focus({preventScroll: true});
      TVGlut.capture(e);
      TVGlut.touches[e.pointerId] = [e.clientX, e.clientY];
      var ids = Object.keys(TVGlut.touches).map(Number);
      if (TVGlut.touchIgnored || TVGlut.pinch || ids.length > 2) return;
      if (ids.length === 1) {
        if (TVGlut.held) return; // a mouse or pen drag is on
        TVGlut.touchPress = {id: e.pointerId, at: TVGlut.position(e), modifiers: TVGlut.eventModifiers(e)};
        return;
      }
      // A second finger: a turn under way ends as the first finger's lift
      // would end it, then the two fingers zoom.
      if (TVGlut.held && !Object.hasOwn(TVGlut.touches, TVGlut.pointerId)) return;
      if (TVGlut.held) TVGlut.setButtons(0, e);
      TVGlut.touchPress = null;
      TVGlut.startPinch(ids, e);
    },

    // A touch pointer's move, lift or cancel; true when it is dealt with
    // here (a finger of a pinch, or one left over from it), false when it
    // goes on as a left drag.
    onTouchMove: function (e) {
      var id = e.pointerId;
      if (!Object.hasOwn(TVGlut.touches, id)) return false;
      var lifted = e.type !== 'pointermove';
      if (lifted) delete TVGlut.touches[id];
      else TVGlut.touches[id] = [e.clientX, e.clientY];
      var pinch = TVGlut.pinch;
      if (pinch) {
        if (pinch.ids.indexOf(id) < 0) return true;
        if (lifted) TVGlut.endPinch(e);
        else TVGlut.pinchMove();
        return true;
      }
      if (TVGlut.touchIgnored) {
        if (!Object.keys(TVGlut.touches).length) TVGlut.touchIgnored = false;
        return true;
      }
      var pending = TVGlut.touchPress;
      if (pending && pending.id === id) {
        TVGlut.touchPress = null;
        if (e.type === 'pointercancel') return true;
        // The press comes now, where the finger landed; this event follows
        // as the drag's move or its release.
        var m = pending.modifiers;
        TVGlut.pointerId = id;
        TVGlut.moveTo(pending.at[0], pending.at[1]);
        TVGlut.setButtons(TVGlut.glutButtons(1), {shiftKey: m & 1, ctrlKey: m & 2, altKey: m & 4, metaKey: m & 8});
      }
      return false;
    },

    pinchDistance: function () {
      var p = TVGlut.touches[TVGlut.pinch.ids[0]];
      var q = TVGlut.touches[TVGlut.pinch.ids[1]];
      return Math.max(1, Math.hypot(p[0] - q[0], p[1] - q[1]));
    },

    // A Shift-left press at the window pixel between the two fingers.
    startPinch: function (ids, e) {
      var a = TVGlut.touches[ids[0]];
      var b = TVGlut.touches[ids[1]];
      var p = TVGlut.position({clientX: (a[0] + b[0]) / 2, clientY: (a[1] + b[1]) / 2});
      TVGlut.pinch = {ids: ids, distance: 0, applied: 1, x: p[0], y: p[1]};
      TVGlut.pinch.distance = TVGlut.pinchDistance();
      TVGlut.pointerId = -1;
      TVGlut.x = p[0];
      TVGlut.y = p[1];
      TVGlut.held = 1;
      TVGlut.mouseButton(0, 0, p[0], p[1], 1 | (TVGlut.eventModifiers(e) & ~1));
    },

    // The zoom follows the fingers' spread: a Shift-drag multiplies the zoom
    // by 1 + dy / height per motion (dy upwards, window pixels), so each
    // motion moves up or down by what takes the zoom from where the pinch
    // has put it so far to where the fingers say, in whole pixels.
    pinchMove: function () {
      var pinch = TVGlut.pinch;
      var wanted = TVGlut.pinchDistance() / pinch.distance;
      var dy = Math.round((wanted / pinch.applied - 1) * TVGlut.height);
      dy = Math.max(dy, 1 - TVGlut.height); // the factor stays above 0
      if (!dy) return;
      pinch.applied *= 1 + dy / TVGlut.height;
      pinch.y -= dy;
      TVGlut.moveTo(pinch.x, pinch.y);
    },

    // One finger up ends the zoom; the other one does nothing until it lifts.
    endPinch: function (e) {
      var pinch = TVGlut.pinch;
      TVGlut.pinch = null;
      TVGlut.held = 0;
      TVGlut.touchIgnored = Object.keys(TVGlut.touches).length > 0;
      TVGlut.mouseButton(0, 1, pinch.x, pinch.y, 1 | (TVGlut.eventModifiers(e) & ~1));
    },

    // ---- the canvas's backing store: as many pixels as the screen shows,
    // whatever the CSS size and devicePixelRatio; the program keeps its
    // window size in its own pixels, and the GL subset scales to these ----

    // Sets the backing store to width x height device pixels and redraws
    // at once (a new size clears the canvas), before the browser paints.
    resizeStore: function (width, height) {
      var canvas = TVGlut.canvas;
      if (!(width >= 1 && height >= 1) || (width === canvas.width && height === canvas.height)) return;
      canvas.width = width;
      canvas.height = height;
      TVGL.setScale(width / TVGlut.width, height / TVGlut.height);
      if (TVGlut.running && TVGlut.frames) {
        TVGlut.redisplay = true;
        TVGlut.drawFrame();
      }
    },

    // The device-pixel size of the canvas's box as laid out now.
    measuredSize: function () {
      var rect = TVGlut.canvas.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      return [Math.round(rect.width * ratio), Math.round(rect.height * ratio)];
    },

    // Follows the canvas's displayed size in device pixels: exactly where
    // the browser reports it (devicePixelContentBoxSize), else CSS size x
    // devicePixelRatio, also when only the ratio changes (a zoom, a window
    // moved to another screen).
    watchSize: function () {
      var canvas = TVGlut.canvas;
      var size = TVGlut.measuredSize();
      TVGlut.resizeStore(size[0], size[1]);
      if (typeof ResizeObserver === 'function') {
        var observer = new ResizeObserver(function (entries) {
          var entry = entries[entries.length - 1];
          var box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
          var size = TVGlut.measuredSize();
          // The browser's own figure tells how it snaps the box to device
          // pixels; one that is not the CSS size times the ratio give or take
          // a pixel (DevTools' device emulation reports CSS pixels) is wrong.
          if (box && Math.abs(box.inlineSize - size[0]) <= 1 && Math.abs(box.blockSize - size[1]) <= 1) {
            size = [box.inlineSize, box.blockSize];
          }
          TVGlut.resizeStore(size[0], size[1]);
        });
        try {
          observer.observe(canvas, {box: 'device-pixel-content-box'});
        } catch (err) {
          observer.observe(canvas);
        }
        TVGlut.removers.push(function () {
          observer.disconnect();
        });
      }
      var watchRatio = function () {
        var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
        var changed = function () {
          query.removeEventListener('change', changed);
          var size = TVGlut.measuredSize();
          TVGlut.resizeStore(size[0], size[1]);
          if (TVGlut.running) watchRatio();
        };
        query.addEventListener('change', changed);
        TVGlut.removers.push(function () {
          query.removeEventListener('change', changed);
        });
      };
      if (window.matchMedia) watchRatio();
    },

    // X delivers each wheel step as a press and release of buttons 4..7.
    onWheel: function (e) {
      e.preventDefault();
      var button = e.deltaY < 0 ? 3 : e.deltaY > 0 ? 4 : e.deltaX < 0 ? 5 : e.deltaX > 0 ? 6 : -1;
      if (button < 0) return;
      var p = TVGlut.position(e);
      var modifiers = TVGlut.eventModifiers(e);
      TVGlut.mouseButton(button, 0, p[0], p[1], modifiers);
      TVGlut.mouseButton(button, 1, p[0], p[1], modifiers);
    },

    // Special keys by the DOM's key name; modifier keys by their code.
    specialKeys: {
      F1: 1, F2: 2, F3: 3, F4: 4, F5: 5, F6: 6, F7: 7, F8: 8, F9: 9, F10: 10, F11: 11, F12: 12,
      ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103,
      PageUp: 104, PageDown: 105, Home: 106, End: 107, Insert: 108,
      NumLock: 109, Clear: 110, // Clear is keypad 5 without Num Lock: X's KP_Begin
      ShiftLeft: 112, ShiftRight: 113, ControlLeft: 114, ControlRight: 115,
      AltLeft: 116, AltRight: 117, MetaLeft: 118, MetaRight: 119,
    },
    // Keys with no printed character that still give X a byte.
    namedCharacters: {Backspace: 8, Tab: 9, Enter: 13, Escape: 27, Delete: 127},
    modifierBits: {Shift: 1, Control: 2, Alt: 4, Meta: 8},

    // The keyboard callback's byte for a key event, or -1: Latin-1 only, and
    // with Ctrl held the control characters X's XLookupString makes.
    character: function (e) {
      var c;
      if (e.key.length === 1) {
        c = e.key.charCodeAt(0);
      } else if (e.key === 'Delete' && e.code === 'NumpadDecimal') {
        return -1; // keypad Delete without Num Lock is GLUT_KEY_DELETE
      } else if (Object.hasOwn(TVGlut.namedCharacters, e.key)) {
        c = TVGlut.namedCharacters[e.key];
      } else {
        return -1;
      }
      if (c > 255) return -1;
      if (e.ctrlKey) {
        if ((c >= 64 && c < 127) || c === 32) c &= 0x1f;
        else if (c === 50) c = 0; // '2'
        else if (c >= 51 && c <= 55) c -= 51 - 27; // '3'..'7' -> ESC..US
        else if (c === 56) c = 127; // '8'
        else if (c === 47) c = 31; // '/'
      }
      return c;
    },

    specialKey: function (e) {
      if (e.key === 'Delete' && e.code === 'NumpadDecimal') return 111;
      var bit = TVGlut.modifierBits[e.key];
      if (bit) return TVGlut.specialKeys[e.code] || -1; // not AltGraph, which has no GLUT key
      return Object.hasOwn(TVGlut.specialKeys, e.key) ? TVGlut.specialKeys[e.key] : -1;
    },

    // X reports the modifiers held before the event: pressing Shift is not
    // yet shifted, releasing it still is.
    keyModifiers: function (e, down) {
      var modifiers = TVGlut.eventModifiers(e);
      var bit = TVGlut.modifierBits[e.key];
      if (bit && (e.location === 1 || e.location === 2)) {
        // Shift, Ctrl, Alt, Meta as bit pairs: left at 2*k, right at 2*k+1.
        var kind = Math.round(Math.log2(bit));
        var mine = 1 << (2 * kind + e.location - 1);
        var other = 1 << (2 * kind + 2 - e.location);
        if (down) {
          // Still held by the other key of the pair, or by the page's toggle.
          modifiers = TVGlut.heldModifierKeys & other || TVGlut.latched & bit ? modifiers | bit : modifiers & ~bit;
          TVGlut.heldModifierKeys |= mine;
        } else {
          modifiers |= bit;
          TVGlut.heldModifierKeys &= ~mine;
        }
      }
      return modifiers;
    },

    // Keys the browser would act on for the page rather than the viewer.
    scrollKeys: {ArrowLeft: 1, ArrowUp: 1, ArrowRight: 1, ArrowDown: 1, PageUp: 1, PageDown: 1, Home: 1, End: 1, ' ': 1},

    // One key event for the program: the keyboard callback for byte `c`
    // (presses only), else the special callbacks for GLUT key `key`, at the
    // pointer's last position. True when a callback took it. The keyboard
    // handler and the page's on-screen keys both come through here.
    // `repeat`: the browser's auto-repeat of a held key (KeyboardEvent.repeat),
    // recorded with the press so that the history keeps a held key one action
    // and two presses of it two.
    sendKey: function (c, key, down, repeat, modifiers) {
      var x = TVGlut.x;
      var y = TVGlut.y;
      var handled = false;
      if (c >= 0 && down && TVGlut.keyboard) {
        TVGlut.input(function () {
          getWasmTableEntry(TVGlut.keyboard)(c, x, y);
        }, modifiers, {callback: 'keyboard', key: c}, ['K', c, x, y], repeat);
        handled = true;
      } else if (c < 0 && key >= 0) {
        // X's auto-repeat is a release and a press each time; the browser
        // repeats the press alone.
        var calls = down ? (repeat ? ['specialUp', 'special'] : ['special']) : ['specialUp'];
        calls.forEach(function (name) {
          var fn = TVGlut[name];
          if (!fn) return;
          TVGlut.input(function () {
            getWasmTableEntry(fn)(key, x, y);
          }, modifiers, {callback: name, key: key}, [name === 'special' ? 'S' : 'U', key, x, y],
          repeat && name === 'special');
          handled = true;
        });
      }
      return handled;
    },

    onKey: function (e) {
      if (e.isComposing) return;
      var down = e.type === 'keydown';
      var modifiers = TVGlut.keyModifiers(e, down);
      var c = TVGlut.character(e);
      var key = c < 0 ? TVGlut.specialKey(e) : -1;
      var handled = TVGlut.sendKey(c, key, down, e.repeat, modifiers);
      // Leave the browser its Tab focus move and F-key and Ctrl/Alt/Meta
      // shortcuts (reload, close, developer tools); never scroll the page.
      var browserKey = e.key === 'Tab' || /^F\d+$/.test(e.key) || e.ctrlKey || e.altKey || e.metaKey;
      if (TVGlut.scrollKeys[e.key] || (handled && !browserKey)) e.preventDefault();
    },

    // The page's on-screen controls (web/page/buttons.js) enter here, through
    // the port: the same callbacks, with the values real input gives them.

    // A press and release of the key the DOM names `name` ('ArrowUp', 'm',
    // 'W', 'Escape'), typed as on a US layout: a capital with Shift held.
    pageKey: function (name) {
      var event = {key: name, code: '', ctrlKey: false};
      var modifiers = TVGlut.latched | (/^[A-Z]$/.test(name) ? 1 : 0);
      var c = TVGlut.character(event);
      var key = c < 0 ? TVGlut.specialKey(event) : -1;
      TVGlut.sendKey(c, key, true, false, modifiers);
      if (TVGlut.running) TVGlut.sendKey(c, key, false, false, modifiers);
    },

    // The left Shift key held down (true) or let go, for as long as the page
    // says: a press or release of GLUT's left Shift key, with the modifiers
    // X reports (not yet shifted on the press, still shifted on the release).
    pageShift: function (on) {
      if (!!(TVGlut.latched & 1) === on) return;
      var before = TVGlut.eventModifiers({});
      if (on) TVGlut.latched |= 1;
      else TVGlut.latched &= ~1;
      TVGlut.sendKey(-1, TVGlut.specialKeys.ShiftLeft, on, false, on ? before : before | 1);
    },

    // A left-button drag through `points` ([x, y] window pixels) with
    // `modifiers` held: the press at the first, one motion a frame to the
    // others, a frame drawn with the button still down, the release at the
    // last. False, and nothing sent, while a button is held.
    pageDrag: function (points, modifiers) {
      if (TVGlut.held || !TVGlut.running || !TVGlut.mouse) return false;
      TVGlut.moveTo(points[0][0], points[0][1]);
      TVGlut.pointerId = -2; // no pointer of the browser's
      TVGlut.held = 1;
      TVGlut.mouseButton(0, 0, TVGlut.x, TVGlut.y, modifiers);
      var next = 1;
      var step = function () {
        if (!TVGlut.running || TVGlut.pointerId !== -2) return;
        if (next < points.length) {
          TVGlut.moveTo(points[next][0], points[next][1]);
          next++;
          requestAnimationFrame(step); // after the frame this motion asked for
          return;
        }
        TVGlut.held = 0;
        TVGlut.pointerId = -1;
        TVGlut.mouseButton(0, 1, TVGlut.x, TVGlut.y, modifiers);
      };
      requestAnimationFrame(step);
      return true;
    },

    // Delivers `events` (the port's history) to the program as they were
    // first delivered, from the `from`th on (0: a program just through its
    // reshape). Their frames change the program's state as they did then (a
    // drag's frame rebuilds the view) but draw nothing, but for the last one
    // of a history that ended the program: the frame it ended on. A program
    // still running then draws its frame, once. The port's step() hears of
    // each event before it is delivered, and its checkpoint(count) is called
    // when `count` events are through, for each count of `marks` (rising).
    replay: function (events, from, marks) {
      var shown = TVGlut.shownFrame(events);
      var port = TVGlut.port();
      var next = 0;
      while (next < marks.length && marks[next] <= from) next++;
      TVGlut.replaying = true;
      if (from === 0) TVGlut.frame(shown === -1);
      for (var j = from; j < events.length && TVGlut.running; j++) {
        if (next < marks.length && marks[next] === j) {
          port.checkpoint(j);
          next++;
        }
        var e = events[j];
        var kind = e[0];
        if (port.step) port.step();
        if (kind === 'D') {
          TVGlut.frame(j === shown);
        } else if (kind === 'M') {
          TVGlut.x = e[1];
          TVGlut.y = e[2];
          if (TVGlut.motion) TVGlut.call(function () {
            getWasmTableEntry(TVGlut.motion)(e[1], e[2]);
          });
        } else {
          TVGlut.x = e[kind === 'B' ? 3 : 2];
          TVGlut.y = e[kind === 'B' ? 4 : 3];
          TVGlut.deliver(e);
        }
      }
      if (TVGlut.running) {
        TVGlut.redisplay = true;
        TVGlut.drawFrame();
      }
      TVGlut.replaying = false;
      if (port.replayed) port.replayed();
    },

    // The index of the frame a history that ended the program shows (its
    // last before the Escape; -1: the start-up frame), or -2 for a history
    // that leaves the program running.
    shownFrame: function (events) {
      var last = events[events.length - 1];
      if (!last || last[0] !== 'K' || last[1] !== 27) return -2;
      var shown = -1;
      for (var i = 0; i < events.length; i++) if (events[i][0] === 'D') shown = i;
      return shown;
    },

    // What this layer holds for a checkpoint beyond the program's memory:
    // the cursor the program chose. (The pointer's position comes from the
    // events, as a replay sets it; nothing is held or latched between
    // actions.)
    saved: function () {
      return {cursor: TVGlut.canvas.style.cursor};
    },

    // The running program set back to the state after `events` in place,
    // without a new instance or WebGL context: the port's restore(limit)
    // puts back the memory of its nearest checkpoint at or before `limit`
    // events and returns {at, saved} (its count of events and what saved()
    // gave then); this layer comes back to what a fresh program has after
    // that many events, and replays the rest (see replay).
    rewind: function (events, marks) {
      var port = TVGlut.port();
      var shown = TVGlut.shownFrame(events);
      var point = port.restore(shown === -2 ? events.length : Math.max(shown, 0));
      stackRestore(port.stack);
      if (Module['_tvgl_restored']) Module['_tvgl_restored']();
      TVGlut.stop();
      TVGlut.modifiers = -1;
      TVGlut.held = 0;
      TVGlut.pointerId = -1;
      TVGlut.touches = {};
      TVGlut.touchPress = null;
      TVGlut.pinch = null;
      TVGlut.touchIgnored = false;
      TVGlut.heldModifierKeys = 0;
      TVGlut.latched = 0;
      TVGlut.redisplay = false;
      TVGlut.frames = 0;
      TVGlut.x = 0;
      TVGlut.y = 0;
      for (var i = point.at - 1; i >= 0; i--) {
        var e = events[i];
        if (e[0] === 'D') continue;
        var at = e[0] === 'M' ? 1 : e[0] === 'B' ? 3 : 2;
        TVGlut.x = e[at];
        TVGlut.y = e[at + 1];
        break;
      }
      TVGlut.canvas.style.cursor = point.saved.cursor;
      TVGlut.start();
      TVGlut.watchSize();
      TVGlut.replay(events, point.at, marks);
    },

    // One input event of a history, through the callback it names.
    deliver: function (e) {
      var kind = e[0];
      var fn = {B: TVGlut.mouse, K: TVGlut.keyboard, S: TVGlut.special, U: TVGlut.specialUp}[kind];
      var x = TVGlut.x;
      var y = TVGlut.y;
      var detail = kind === 'B' ? {callback: 'mouse', button: e[1], state: e[2]}
        : {callback: {K: 'keyboard', S: 'special', U: 'specialUp'}[kind], key: e[1]};
      detail.replayed = true;
      TVGlut.input(function () {
        if (kind === 'B') getWasmTableEntry(fn)(e[1], e[2], x, y);
        else getWasmTableEntry(fn)(e[1], x, y);
      }, e[kind === 'B' ? 5 : 4], detail, []); // the modifiers (a key press's repeat flag may follow)
    },

    // The display callback now: drawn (real) or for its effect alone, with
    // no WebGL work and no frame counted.
    frame: function (real) {
      var gl = TVGL.gl;
      var discard = Module['_tvgl_discard'];
      if (!real) {
        TVGL.gl = null;
        TVGlut.quiet = true;
        if (discard) discard(1);
      }
      TVGlut.redisplay = true;
      try {
        TVGlut.drawFrame();
      } finally {
        TVGL.gl = gl;
        TVGlut.quiet = false;
        if (discard && !real) discard(-1);
      }
    },

    start: function () {
      var canvas = TVGlut.canvas;
      TVGlut.running = true;
      var port = TVGlut.port();
      if (port.attach) {
        port.attach({stop: TVGlut.stop, key: TVGlut.pageKey, shift: TVGlut.pageShift, drag: TVGlut.pageDrag,
          saved: TVGlut.saved, rewind: TVGlut.rewind});
      }
      TVGlut.listen(canvas, 'pointerdown', TVGlut.onPointerDown);
      ['pointermove', 'pointerup', 'pointercancel'].forEach(function (type) {
        TVGlut.listen(window, type, TVGlut.onPointerMove);
      });
      // Pointer events do not stop the mouse's text selection and focus.
      TVGlut.listen(canvas, 'mousedown', function (e) {
        e.preventDefault();
      });
      TVGlut.listen(canvas, 'wheel', TVGlut.onWheel, {passive: false});
      TVGlut.listen(canvas, 'keydown', TVGlut.onKey);
      TVGlut.listen(canvas, 'keyup', TVGlut.onKey);
      TVGlut.listen(canvas, 'contextmenu', function (e) {
        e.preventDefault();
      });
      // The back and forward buttons would leave the page on release.
      TVGlut.listen(canvas, 'mouseup', function (e) {
        if (e.button === 3 || e.button === 4) e.preventDefault();
      });
      TVGlut.scheduleIdle();
    },
  },

  glutInit: function (pargc, argv) {},

  glutInitDisplayMode: function (mode) {},

  glutInitWindowSize__deps: ['$TVGlut'],
  glutInitWindowSize: function (width, height) {
    TVGlut.width = width;
    TVGlut.height = height;
  },

  // A page has no window position.
  glutInitWindowPosition: function (x, y) {},

  glutCreateWindow__deps: ['$TVGlut', '$TVGL'],
  glutCreateWindow: function (title) {
    var canvas = Module['canvas'];
    TVGlut.canvas = canvas;
    // The backing store at its displayed size from the start, so that the
    // context is made at the size it keeps, not made and then resized.
    var size = TVGlut.measuredSize();
    if (!(size[0] >= 1 && size[1] >= 1)) size = [TVGlut.width, TVGlut.height];
    canvas.width = size[0];
    canvas.height = size[1];
    TVGL.setScale(size[0] / TVGlut.width, size[1] / TVGlut.height);
    // The title as X shows a STRING property: one byte, one character.
    var text = '';
    for (var p = title; HEAPU8[p]; p++) text += String.fromCharCode(HEAPU8[p]);
    document.title = text;
    if (!TVGL.createContext(canvas)) {
      var port = TVGlut.port();
      if (port.failed) port.failed('no-webgl2');
      // freeglut gives up here too; the page keeps its message.
      throw 'unwind';
    }
    return 1;
  },

  glutDestroyWindow__deps: ['$TVGlut'],
  glutDestroyWindow: function (window) {
    TVGlut.stop();
  },

  glutDisplayFunc__deps: ['$TVGlut'],
  glutDisplayFunc: function (fn) {
    TVGlut.display = fn;
  },

  glutIdleFunc__deps: ['$TVGlut'],
  glutIdleFunc: function (fn) {
    TVGlut.idle = fn;
    TVGlut.scheduleIdle();
  },

  glutReshapeFunc__deps: ['$TVGlut'],
  glutReshapeFunc: function (fn) {
    TVGlut.reshape = fn;
  },

  glutMouseFunc__deps: ['$TVGlut'],
  glutMouseFunc: function (fn) {
    TVGlut.mouse = fn;
  },

  glutMotionFunc__deps: ['$TVGlut'],
  glutMotionFunc: function (fn) {
    TVGlut.motion = fn;
  },

  glutKeyboardFunc__deps: ['$TVGlut'],
  glutKeyboardFunc: function (fn) {
    TVGlut.keyboard = fn;
  },

  glutSpecialFunc__deps: ['$TVGlut'],
  glutSpecialFunc: function (fn) {
    TVGlut.special = fn;
  },

  glutSpecialUpFunc__deps: ['$TVGlut'],
  glutSpecialUpFunc: function (fn) {
    TVGlut.specialUp = fn;
  },

  // Like freeglut: 0 outside an input callback.
  glutGetModifiers__deps: ['$TVGlut'],
  glutGetModifiers: function () {
    return TVGlut.modifiers < 0 ? 0 : TVGlut.modifiers;
  },

  // The nearest CSS cursor for each GLUT shape (X's cursor-font shapes).
  glutSetCursor__deps: ['$TVGlut'],
  glutSetCursor: function (cursor) {
    var shapes = {
      0: 'default', 1: 'default', 2: 'pointer', 3: 'not-allowed', 4: 'help',
      5: 'move', // X's exchange arrows: a turn, the scene follows the pointer
      6: 'crosshair', 7: 'wait', 8: 'text', 9: 'crosshair',
      10: 'ns-resize', 11: 'ew-resize', 12: 'n-resize', 13: 's-resize', 14: 'w-resize', 15: 'e-resize',
      16: 'nw-resize', 17: 'ne-resize', 18: 'se-resize', 19: 'sw-resize',
      100: '', 101: 'none', 102: 'crosshair',
    };
    if (TVGlut.canvas && Object.hasOwn(shapes, cursor)) TVGlut.canvas.style.cursor = shapes[cursor];
  },

  glutPostRedisplay__deps: ['$TVGlut'],
  glutPostRedisplay: function () {
    TVGlut.postRedisplay();
  },

  // WebGL shows the drawing buffer when the task ends; this counts the frame.
  glutSwapBuffers__deps: ['$TVGlut', '$TVGL'],
  glutSwapBuffers: function () {
    TVGL.flush(); // the frame's batched drawing
    if (TVGlut.quiet) return;
    var count = ++TVGlut.frames;
    var port = TVGlut.port();
    if (port.frame) port.frame(count, performance.now());
  },

  // As freeglut on mapping the window: a reshape to its size, then a frame.
  // Then the browser's event loop takes over; main never returns.
  glutMainLoop__deps: ['$TVGlut'],
  glutMainLoop: function () {
    TVGlut.start();
    TVGlut.watchSize(); // the first frame drawn at the screen's own pixels
    if (TVGlut.reshape) {
      TVGlut.call(function () {
        getWasmTableEntry(TVGlut.reshape)(TVGlut.width, TVGlut.height);
      });
    }
    var port = TVGlut.port();
    var history = port.history;
    // The state every checkpoint's memory is told against: through the
    // start-up and the reshape, before the first frame.
    port.stack = stackSave();
    if (port.checkpoint) port.checkpoint(0);
    if (history && history.length) {
      TVGlut.replay(history, 0, port.marks || []);
    } else {
      TVGlut.redisplay = true;
      TVGlut.drawFrame();
    }
    if (port.ready) port.ready();
    throw 'unwind';
  },
};

mergeInto(LibraryManager.library, LibraryViewerGlut);
