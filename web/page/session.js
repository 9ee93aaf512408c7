// The page's session: the one object that owns the viewer's program (an
// instance of the emscripten module, web/glut's GLUT and web/gl's GL subset
// on the page's canvas) and that every other part of the page is given.
// It starts the program, afresh and on a history of inputs, and starts it
// again in place without a reload; it offers the page's verbs (the
// on-screen keys and drags, the state panel's numbers) and tells what the
// program does as events:
//
//   started  {why, history}   a fresh program starts: 'load', 'again' (Start
//                             again) or 'history' (a step through the
//                             history); the canvas and the console are new
//   input    {callback, key, button, state, modifiers, replayed}
//                             an input the program received
//   record   {event}          the same, and each frame, as the history keeps
//                             them (web/page/history-code.js lists the shapes)
//   replayed {}               the history the program started on is through
//   frame    {count, time}    a frame drawn and shown (time: performance.now())
//   output   {text, whole}    standard output as ISO-8859-1 text; `whole`: all
//                             that a history printed, at once
//   ready    {}               the program is through its start-up and history
//   ended    {status}         the program exited
//   failed   {reason}         'no-webgl2', 'context-lost' or 'abort'
//
// The GLUT layer reaches the page only through the port each program is
// given (its Module's `session`). The reports that scripts outside the page
// read are set here alone: <html>'s data-ready, data-frames,
// data-exit-status and data-error.

const WASM = 'transform-viewer.wasm';

// The program's WebAssembly, compiled once for every run of the page: each
// run instantiates it afresh (its own memory) without fetching and compiling
// it again. The fetch starts when the page's script runs.
function compile() {
  const fetched = () => fetch(WASM, { credentials: 'same-origin' });
  if (WebAssembly.compileStreaming) {
    return WebAssembly.compileStreaming(fetched()).catch(() =>
      fetched()
        .then((response) => response.arrayBuffer())
        .then((bytes) => WebAssembly.compile(bytes)),
    );
  }
  return fetched()
    .then((response) => response.arrayBuffer())
    .then((bytes) => WebAssembly.compile(bytes));
}

// ISO-8859-1: one character a byte, as the desktop's console shows them.
function latin1(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return s;
}

export class Session extends EventTarget {
  #createViewer;
  #compiled = null;
  #port = null; // the running program's port
  #starting = false; // a start in flight, its program not yet through its history
  #next = null; // the start asked for meanwhile, which replaces any before it
  #decoder = new TextDecoder();

  // `createViewer`: the emscripten module's factory; `canvas`: the
  // program's window.
  constructor({ canvas, createViewer }) {
    super();
    this.canvas = canvas;
    this.#createViewer = createViewer;
    this.program = null;
    this.running = false;
    this.why = null; // why the running program started
    this.onContextLost = () => this.#fail('context-lost');
    canvas.addEventListener('webglcontextlost', this.onContextLost);
    this.#compile();
  }

  #compile() {
    if (!this.#compiled) {
      this.#compiled = compile();
      this.#compiled.catch(() => {
        this.#compiled = null; // the next run tries again
      });
    }
    return this.#compiled;
  }

  #emit(type, detail = {}) {
    this.dispatchEvent(new CustomEvent(type, { detail }));
  }

  #fail(reason) {
    document.documentElement.dataset.error = reason;
    this.#emit('failed', { reason });
  }

  // Runs a fresh program that first receives `history` (a list of events,
  // or none): on the page's canvas at load, else on a fresh canvas (a fresh
  // WebGL context, nothing left from the last run) with every report reset.
  start(history = null, why = 'load') {
    if (this.#starting) {
      this.#next = { history, why };
      return;
    }
    if (this.#port) this.#replaceCanvas(why);
    this.#run(history, why);
  }

  // The program afresh on `history`: a step through the history.
  rebuild(history) {
    this.start(history, 'history');
  }

  // Start again, after the program ended.
  again() {
    this.start(null, 'again');
  }

  #replaceCanvas(why) {
    const old = this.#port;
    old.controls.stop?.();
    old.stale = true;
    const hadFocus = document.activeElement === this.canvas || why === 'again';
    const canvas = this.canvas;
    canvas.removeEventListener('webglcontextlost', this.onContextLost);
    // The old context goes now rather than when the browser runs short of
    // them, which would take the oldest one still in use.
    canvas.getContext('webgl2')?.getExtension('WEBGL_lose_context')?.loseContext();
    const fresh = canvas.cloneNode(false);
    fresh.classList.remove('ended');
    fresh.style.cursor = '';
    canvas.replaceWith(fresh);
    this.canvas = fresh;
    fresh.addEventListener('webglcontextlost', this.onContextLost);
    const data = document.documentElement.dataset;
    delete data.exitStatus;
    delete data.ready;
    delete data.frames;
    if (hadFocus) fresh.focus({ preventScroll: true });
  }

  #run(history, why) {
    this.#starting = true;
    this.why = why;
    const port = this.#newPort(history);
    this.#port = port;
    this.program = null;
    this.running = true;
    this.#emit('started', { why, history });
    const settings = {
      canvas: this.canvas,
      session: port,
      instantiateWasm: (imports, receive) => {
        this.#compile()
          .then((compiled) =>
            WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)),
          )
          .catch((error) => settings.onAbort(error));
        return {};
      },
      onAbort: () => {
        if (port.stale) return;
        this.#starting = false;
        this.running = false;
        this.#fail('abort');
      },
    };
    // The factory makes the program's module of these settings: its
    // exports (the state's accessor) and its heap appear on it.
    this.program = settings;
    // A failed start rejects; onAbort has said so on the page already.
    this.#createViewer(settings).catch(() => {
      this.#starting = false;
    });
  }

  // What the GLUT layer calls, for one run of the program; a run replaced
  // by a newer one is stale and says nothing more.
  #newPort(history) {
    const session = this;
    let held = history && history.length ? [] : null; // output while the history plays
    const port = {
      history,
      stale: false,
      controls: {},
      // The GLUT layer's verbs for the page: stop, key, shift, drag.
      attach(controls) {
        port.controls = controls;
      },
      record(event) {
        if (!port.stale) session.#emit('record', { event });
      },
      input(detail) {
        if (!port.stale) session.#emit('input', detail);
      },
      replayed() {
        if (!port.stale) session.#emit('replayed');
      },
      frame(count, time) {
        if (port.stale) return;
        const data = document.documentElement.dataset;
        data.frames = String(count);
        if (count === 1) data.ready = '1';
        session.#emit('frame', { count, time });
      },
      output(fd, bytes) {
        if (port.stale) return;
        if (fd !== 1) console.warn(latin1(bytes));
        else if (held) held.push(latin1(bytes));
        else session.#emit('output', { text: latin1(bytes), whole: false });
      },
      // The program is through its start-up and its history.
      ready() {
        if (port.stale) return;
        if (held) {
          const text = held.join('');
          held = null;
          session.#emit('output', { text, whole: true });
        }
        session.#emit('ready');
        session.#starting = false;
        const next = session.#next;
        if (next) {
          session.#next = null;
          session.start(next.history, next.why);
        }
      },
      ended(status) {
        if (port.stale) return;
        session.running = false;
        document.documentElement.dataset.exitStatus = String(status);
        session.#emit('ended', { status });
      },
      failed(reason) {
        if (port.stale) return;
        session.running = false;
        session.#fail(reason);
      },
    };
    return port;
  }

  // ---- the page's verbs ------------------------------------------------

  // A press and release of the key the DOM names `name` ('ArrowUp', 'm').
  key(name) {
    this.#port?.controls.key?.(name);
  }

  // The on-screen Shift toggle held (true) or let go; false, and nothing
  // sent, before the program takes input.
  shift(on) {
    const shift = this.#port?.controls.shift;
    if (!shift) return false;
    shift(on);
    return true;
  }

  // A left-button drag through `points` ([x, y] window pixels) with
  // `modifiers` held; false, and nothing sent, while a button is held.
  drag(points, modifiers) {
    return this.#port?.controls.drag?.(points, modifiers) ?? false;
  }

  // The numbers the program holds, as the texts its accessor writes
  // (web/panel/state.cpp), or null for a program without one.
  state() {
    const program = this.program;
    if (!program || typeof program._viewer_state !== 'function') return null;
    const heap = program.HEAPU8;
    const start = program._viewer_state();
    // A TextDecoder reads it some 20 times faster than String.fromCharCode.
    return this.#decoder.decode(heap.subarray(start, heap.indexOf(0, start))).split(' ');
  }
}
