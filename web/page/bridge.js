// A stand-in for the page's session (session.js) while the page's other
// scripts still talk through window events and window.viewerModule: it
// offers the panel and the buttons the session's events and verbs, made
// from those, and starts both. It goes when session.js and main.js come.
import * as buttons from './buttons.js';
import * as panel from './panel.js';

const decoder = new TextDecoder();

class BridgeSession extends EventTarget {
  constructor() {
    super();
    const forward = (from, to) => {
      window.addEventListener(from, (e) => this.dispatchEvent(new CustomEvent(to, { detail: e.detail ?? {} })));
    };
    forward('viewerstart', 'started');
    forward('viewerinput', 'input');
    forward('viewerreplayed', 'replayed');
    forward('viewerframe', 'frame');
    forward('viewerended', 'ended');
  }

  get program() {
    return window.viewerModule ?? null;
  }

  get running() {
    const program = this.program;
    return Boolean(program && program.viewerKey) && document.documentElement.dataset.exitStatus === undefined;
  }

  key(name) {
    if (this.program?.viewerKey) this.program.viewerKey(name);
  }

  shift(on) {
    if (this.program?.viewerShift) this.program.viewerShift(on);
  }

  drag(points, modifiers) {
    return this.program?.viewerDrag ? this.program.viewerDrag(points, modifiers) : false;
  }

  state() {
    const program = this.program;
    if (!program || typeof program._viewer_state !== 'function') return null;
    const heap = program.HEAPU8;
    const start = program._viewer_state();
    return decoder.decode(heap.subarray(start, heap.indexOf(0, start))).split(' ');
  }
}

const session = new BridgeSession();
buttons.init(session, document);
panel.init(session, document);
