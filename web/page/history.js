// The page's history: every input the program received since it started
// (the session's 'record' events, from the GLUT layer), grouped into
// actions, with Undo, Redo and a History slider that step through them, and
// the address: after each action the URL's fragment holds the history of the
// state shown (history-code.js writes and reads it), so that a reload, a new
// tab or another browser opening it rebuilds that state. Every step back or
// forward sets the program to the shorter or longer history (the session's
// rebuild, from its nearest checkpoint), and the address follows once the
// step is shown; a new input while stepped back drops the actions after
// that point. Copy link and Save script hand the history on: as a link, and
// as an input script for the desktop viewer's player.
import * as code from './history-code.js';

// The inputs in `events`: every event but the frames.
function countInputs(events) {
  let n = 0;
  for (const e of events) if (e[0] !== 'D') n++;
  return n;
}

class History {
  constructor(session, elements) {
    this.session = session;
    this.el = elements;
    this.timeline = []; // the events of every action, those undone too
    this.starts = []; // where each action starts in the timeline
    this.applied = 0; // the actions the state shown has received
    this.grouper = new code.Grouper();
    this.written = ''; // the fragment last written, without '#'
    this.savedUrl = null;
    this.pending = 0; // a timer: the address of a step, written after its frame
  }

  // The events of the first `count` actions.
  prefix(count) {
    return this.timeline.slice(0, count < this.starts.length ? this.starts[count] : this.timeline.length);
  }

  say(text) {
    this.el.status.textContent = text;
  }

  refuse(reason) {
    this.el.alert.textContent = `This link could not be read: ${reason}. The viewer started afresh.`;
    this.el.alert.hidden = false;
  }

  update() {
    const { slider, undo, redo } = this.el;
    slider.max = String(this.starts.length);
    slider.value = String(this.applied);
    slider.setAttribute('aria-valuetext', `${this.applied} of ${this.starts.length} actions`);
    undo.disabled = this.applied === 0;
    redo.disabled = this.applied >= this.starts.length;
  }

  // The address of the state shown, without a new entry in the browser's
  // history; none for a fresh start.
  commit() {
    clearTimeout(this.pending);
    this.pending = 0;
    let fragment = '';
    if (this.applied > 0) {
      const events = this.prefix(this.applied);
      fragment = code.encode(events);
      if (fragment.length > code.MAX_LENGTH || countInputs(events) > code.MAX_INPUTS) {
        fragment = '';
        this.say(
          `The history is longer than a link holds (${code.MAX_INPUTS} inputs): the address is the page's alone. ` +
            'Undo still works; Start again for a new history.',
        );
      }
    }
    if (fragment !== this.written || location.hash.slice(1) !== fragment) {
      history.replaceState(history.state, '', fragment ? `#${fragment}` : location.pathname + location.search);
      this.written = fragment;
    }
    this.update();
  }

  regroup(events) {
    this.grouper = new code.Grouper();
    for (const e of events) this.grouper.add(e);
  }

  load(events) {
    this.timeline = events;
    this.starts = code.actionStarts(events);
    this.applied = this.starts.length;
    this.regroup(events);
  }

  reset() {
    this.timeline = [];
    this.starts = [];
    this.applied = 0;
    this.grouper = new code.Grouper();
  }

  // Shows the state after `count` actions: a fresh program on them.
  stepTo(count) {
    count = Math.max(0, Math.min(this.starts.length, count));
    if (count === this.applied) return;
    this.applied = count;
    this.session.rebuild(this.prefix(count));
    // The link's encoding grows with the history: the slider and the
    // buttons follow at once, the address after the frame (once for a run
    // of steps).
    this.update();
    // (An input meanwhile that is not through yet, a drag, writes it when
    // it is.)
    if (!this.pending) {
      this.pending = setTimeout(() => {
        this.pending = 0;
        if (this.grouper.idle()) this.commit();
      }, 0);
    }
  }

  // The history the page starts with: the link's, or none. The decoder runs
  // only when the address has a fragment.
  initial() {
    const hash = location.hash.slice(1);
    if (!hash) return null;
    const read = code.decode(hash);
    if (read.error) {
      this.refuse(read.error);
      this.written = '';
      history.replaceState(history.state, '', location.pathname + location.search);
      return null;
    }
    this.load(read.events);
    this.written = hash;
    this.update();
    return read.events.slice();
  }

  // An event the running program received.
  record(e) {
    const kind = e[0];
    if (this.applied < this.starts.length) {
      if (kind === 'D') return; // a redraw of the state shown
      this.timeline = this.prefix(this.applied);
      this.starts = this.starts.slice(0, this.applied);
      this.regroup(this.timeline);
    }
    const last = this.timeline[this.timeline.length - 1];
    // A frame with nothing before it, or right after another, changes
    // nothing the program holds.
    if (kind === 'D' && (!last || last[0] === 'D')) return;
    if (this.grouper.add(e)) {
      this.starts.push(this.timeline.length);
      if (!this.el.alert.hidden) this.el.alert.hidden = true;
    }
    this.timeline.push(e);
    this.applied = this.starts.length;
    if (kind === 'D') return;
    if (this.grouper.idle() || (kind === 'K' && e[1] === 27)) this.commit();
    else this.update();
  }

  // A link opened in this same page: only its fragment changed.
  followHash() {
    const hash = location.hash.slice(1);
    if (hash === this.written) return;
    const read = hash ? code.decode(hash) : { events: [] };
    this.el.alert.hidden = true;
    if (read.error) {
      this.refuse(read.error);
      read.events = [];
    }
    this.load(read.events);
    this.written = '';
    this.session.rebuild(read.events.slice());
    this.commit();
  }

  copyLink() {
    const url = location.href;
    const copyText = () => {
      if (!navigator.clipboard || !navigator.clipboard.writeText) {
        this.say('This browser cannot copy the link: copy it from the address bar.');
        return;
      }
      navigator.clipboard.writeText(url).then(
        () => this.say(`Link copied: ${url.length} characters, ${this.applied} actions.`),
        () => this.say('The browser would not copy the link: copy it from the address bar.'),
      );
    };
    if (!navigator.share) {
      copyText();
      return;
    }
    navigator.share({ title: document.title, url }).then(
      () => this.say(`Link shared: ${url.length} characters, ${this.applied} actions.`),
      (error) => {
        if (error && error.name === 'AbortError') this.say('Sharing cancelled.');
        else copyText();
      },
    );
  }

  saveScript() {
    const text = code.script(this.prefix(this.applied));
    if (this.savedUrl) URL.revokeObjectURL(this.savedUrl);
    this.savedUrl = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = this.savedUrl;
    link.download = 'transform-viewer-history.txt';
    link.hidden = true;
    this.el.group.appendChild(link);
    link.click();
    link.remove();
    this.say(`Saved transform-viewer-history.txt: ${this.applied} actions as an input script for play-desktop.`);
  }
}

// Returns the history the page starts with (the link's events, or null),
// for main.js to start the program on.
export function init(session, root) {
  const group = root.getElementById('history');
  if (!group) return null;
  const el = {
    group,
    undo: root.getElementById('history-undo'),
    redo: root.getElementById('history-redo'),
    slider: root.getElementById('history-slider'),
    copy: root.getElementById('history-copy'),
    save: root.getElementById('history-save'),
    status: root.getElementById('history-status'),
    alert: root.getElementById('history-alert'),
  };
  const page = new History(session, el);

  session.addEventListener('record', (e) => page.record(e.detail.event));
  session.addEventListener('started', (e) => {
    if (e.detail.why !== 'again') return;
    page.reset();
    el.alert.hidden = true;
    page.say('');
    page.commit();
  });
  session.addEventListener('ended', () => page.commit());
  window.addEventListener('hashchange', () => page.followHash());

  el.undo.addEventListener('click', () => page.stepTo(page.applied - 1));
  el.redo.addEventListener('click', () => page.stepTo(page.applied + 1));
  el.slider.addEventListener('input', () => page.stepTo(Number(el.slider.value)));
  el.copy.addEventListener('click', () => page.copyLink());
  el.save.addEventListener('click', () => page.saveScript());

  // A press on a button leaves the keyboard focus where it was (on the
  // view, for its keys), as the on-screen keys do; Tab still reaches them.
  group.addEventListener('mousedown', (e) => {
    if (e.target.closest('button')) e.preventDefault();
  });

  page.update();
  return page.initial();
}
