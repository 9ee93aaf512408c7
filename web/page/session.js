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
//                             history where the running program cannot be
//                             set back: it failed, or keeps no checkpoints);
//                             the canvas and the console are new
//   input    {callback, key, button, state, modifiers}
//                             an input the program received (a history's
//                             inputs are not told one by one: 'replayed'
//                             gives the history)
//   record   {event}          the same, and each frame, as the history keeps
//                             them (web/page/history-code.js lists the shapes)
//   rewound  {history, length} the running program was set back in place
//                             to the state after `history` (a step through
//                             the history): the console keeps the first
//                             `length` characters of its text, and what
//                             follows them comes as 'output'
//   replayed {history}        the history the program started or was
//                             rewound on is through
//   frame    {count, time}    a frame drawn and shown (time: performance.now())
//   output   {text, whole}    standard output as ISO-8859-1 text; `whole`: all
//                             that a history printed, at once
//   ready    {}               the program is through its start-up and history
//   ended    {status}         the program exited
//   failed   {reason}         'no-webgl2', 'context-lost' or 'abort'
//
// A step through the history sets the running program back to the nearest
// checkpoint of its state (checkpoints.js) and replays only the events
// after it; the page then shows what a fresh program on that history would
// show. The session keeps the events of the history it knows, the
// program's standard output for them, and where each event's output ends.
//
// The GLUT layer reaches the page only through the port each program is
// given (its Module's `session`). The reports that scripts outside the page
// read are set here alone: <html>'s data-ready, data-frames,
// data-exit-status, data-error and data-checkpoint-bytes (what the
// history's checkpoints hold, for the bench).

import { Checkpoints, LOAD_SPACING, SPACING } from './checkpoints.js';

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

// The 'input' event's detail for an event of a history (history-code.js
// lists the shapes), or null for a motion or a frame.
export function inputOf(event) {
  const kind = event[0];
  if (kind === 'B') return { callback: 'mouse', button: event[1], state: event[2], modifiers: event[5] };
  const callback = { K: 'keyboard', S: 'special', U: 'specialUp' }[kind];
  return callback ? { callback, key: event[1], modifiers: event[4] } : null;
}

function sameEvent(a, b) {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The counts of events below `length`, above `from`, at which a replay
// takes a checkpoint that `held` does not have yet, every `spacing` events.
function marksBetween(from, length, held, spacing = SPACING) {
  const marks = [];
  for (let at = (Math.floor(from / spacing) + 1) * spacing; at < length; at += spacing) {
    if (!held || !held.has(at)) marks.push(at);
  }
  return marks;
}

export class Session extends EventTarget {
  #createViewer;
  #compiled = null;
  #port = null; // the running program's port
  #starting = false; // a start in flight, its program not yet through its history
  #next = null; // the start asked for meanwhile, which replaces any before it
  #decoder = new TextDecoder();
  #broken = false; // the program failed: a step starts a fresh one
  // The history the session knows: the events the checkpoints and the
  // output below belong to (those stepped back over too), how many of them
  // the program's state has received, the program's standard output for
  // all of them, and ends[i], the output's length after i events.
  #trail = [];
  #position = 0;
  #text = '';
  #ends = [0];
  #complete = -1; // events whose output #text already holds in full (-1: not the start-up's)
  #pending = new Uint8Array(65536); // a replay's output, bytes not yet in #text
  #pendingLength = 0;
  #checkpoints = null;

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
    this.#broken = true;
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

  // The program on `history`: a step through the history. The running
  // program is set back in place where it can be, else a fresh one starts.
  rebuild(history) {
    const port = this.#port;
    if (port && !this.#starting && !this.#broken && port.controls.rewind && this.#checkpoints?.base) {
      this.#rewind(history ?? [], port);
      return;
    }
    this.start(history, 'history');
  }

  // Bytes a replay printed, kept as bytes until it is through: one text
  // made of them then rather than one a write.
  #hold(bytes) {
    let pending = this.#pending;
    const length = this.#pendingLength + bytes.length;
    if (length > pending.length) {
      const grown = new Uint8Array(Math.max(length, pending.length * 2));
      grown.set(pending.subarray(0, this.#pendingLength));
      this.#pending = pending = grown;
    }
    pending.set(bytes, this.#pendingLength);
    this.#pendingLength = length;
  }

  #flush() {
    if (!this.#pendingLength) return;
    this.#text += latin1(this.#pending.subarray(0, this.#pendingLength));
    this.#pendingLength = 0;
  }

  #truncate(count) {
    this.#trail.length = count;
    this.#text = this.#text.slice(0, this.#ends[count]);
    this.#ends.length = count + 1;
    this.#checkpoints?.dropAfter(count);
  }

  #rewind(events, port) {
    const trail = this.#trail;
    const n = events.length;
    const m = Math.min(trail.length, n);
    let common = 0;
    while (common < m && sameEvent(trail[common], events[common])) common++;
    // The console's text up to there stays as it is.
    const kept = this.#ends[Math.min(this.#position, common)];
    if (common < trail.length && common < n) this.#truncate(common);
    if (n > this.#trail.length) this.#trail = events.slice();
    this.#complete = this.#ends.length - 1;
    this.#starting = true;
    this.why = 'history';
    this.running = true;
    const data = document.documentElement.dataset;
    delete data.exitStatus;
    delete data.ready;
    delete data.frames;
    this.canvas.classList.remove('ended');
    port.replaying = true;
    this.#emit('rewound', { history: events, length: kept });
    port.controls.rewind(events, marksBetween(0, n, this.#checkpoints));
    port.replaying = false;
    this.#complete = this.#position;
    this.#flush();
    this.#starting = false;
    const text = this.#text.slice(kept, this.#ends[this.#position]);
    if (text) this.#emit('output', { text, whole: false });
    this.#emit('ready');
    this.#startNext();
  }

  #startNext() {
    const next = this.#next;
    if (next) {
      this.#next = null;
      if (next.why === 'history') this.rebuild(next.history);
      else this.start(next.history, next.why);
    }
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
    delete data.checkpointBytes;
    if (hadFocus) fresh.focus({ preventScroll: true });
  }

  #run(history, why) {
    this.#starting = true;
    this.#broken = false;
    this.why = why;
    this.#trail = history ? history.slice() : [];
    this.#position = 0;
    this.#text = '';
    this.#ends = [0];
    this.#complete = -1;
    this.#pendingLength = 0;
    this.#checkpoints = null;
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
    const program = () => session.program;
    const port = {
      history,
      marks: history ? marksBetween(0, history.length, null, LOAD_SPACING) : [],
      replaying: !!(history && history.length), // output is held until the history is through
      stack: 0, // the stack pointer between callbacks (glut.js sets it)
      stale: false,
      controls: {},
      // The GLUT layer's verbs for the page: stop, key, shift, drag, and
      // saved and rewind for the checkpoints.
      attach(controls) {
        port.controls = controls;
      },
      // A checkpoint after `count` events of the history: only a program
      // that tells the break of its memory can keep them.
      checkpoint(count) {
        if (port.stale) return;
        const p = program();
        if (count === 0) {
          // The bytes they hold, for the bench, once each is told against
          // the base.
          const report = (bytes) => {
            if (!port.stale) document.documentElement.dataset.checkpointBytes = String(bytes);
          };
          session.#checkpoints = typeof p._sbrk === 'function'
            ? new Checkpoints(() => p.HEAPU8, () => p._sbrk(0), report) : null;
        }
        session.#checkpoints?.take(count, port.controls.saved());
      },
      // The memory of the nearest checkpoint at or before `limit` events
      // put back: {at, saved}.
      restore(limit) {
        const point = session.#checkpoints.restore(limit);
        session.#position = point.at;
        return point;
      },
      // An event of a history about to be delivered.
      step() {
        const at = ++session.#position;
        if (session.#ends.length <= at) session.#ends.push(session.#text.length + session.#pendingLength);
      },
      record(event) {
        if (port.stale) return;
        session.#follow(event);
        session.#emit('record', { event });
      },
      input(detail) {
        if (!port.stale) session.#emit('input', detail);
      },
      replayed() {
        if (!port.stale) session.#emit('replayed', { history: session.#trail.slice(0, session.#position) });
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
        if (fd !== 1) {
          console.warn(latin1(bytes));
          return;
        }
        const at = session.#position;
        if (at <= session.#complete) return; // output the session holds already
        if (port.replaying) {
          session.#hold(bytes);
          session.#ends[at] = session.#text.length + session.#pendingLength;
          return;
        }
        const text = latin1(bytes);
        session.#text += text;
        session.#ends[at] = session.#text.length;
        session.#emit('output', { text, whole: false });
      },
      // The program is through its start-up and its history.
      ready() {
        if (port.stale) return;
        session.#complete = session.#position;
        session.#flush();
        if (port.replaying) {
          port.replaying = false;
          session.#emit('output', { text: session.#text, whole: true });
        }
        session.#emit('ready');
        session.#starting = false;
        session.#startNext();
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

  // A live event the program receives, for the history the session knows:
  // as the page's history keeps it (history.js), a frame with nothing
  // before it, right after another, or while stepped back changes nothing
  // the program holds; any other event while stepped back starts a new
  // branch there. Every SPACING events a checkpoint is taken, before the
  // event is delivered.
  #follow(event) {
    const at = this.#position;
    const trail = this.#trail;
    if (event[0] === 'D' && (at === 0 || at < trail.length || trail[at - 1][0] === 'D')) return;
    if (at < trail.length) this.#truncate(at);
    const held = this.#checkpoints;
    if (held && at % SPACING === 0 && at > 0 && !held.has(at)) held.take(at, this.#port.controls.saved());
    trail.push(event);
    this.#position = at + 1;
    this.#ends.push(this.#text.length);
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
