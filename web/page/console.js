// The console under the view: the program's standard output as the
// session hands it over, ISO-8859-1 text (one character a byte), with each
// French message (the arrows' and the left button's) in a span marked
// lang="fr". It follows its newest line, and takes the keyboard focus while
// it has lines to scroll, so that they can be read without a pointer.

// The viewer's messages in French.
const FRENCH = /^(Shift-)?(Fl\xe8che|Bouton) /;

class Console {
  constructor(output) {
    this.output = output;
    this.line = ''; // the unfinished last line, already shown
  }

  clear() {
    this.output.textContent = '';
    this.line = '';
    this.updateFocus();
  }

  // Appends `s`; each finished line that is a French message moves into its
  // span. The console's text stays the bytes.
  write(s) {
    const output = this.output;
    const pieces = s.split('\n');
    pieces.forEach((piece, i) => {
      if (piece) {
        const last = output.lastChild;
        if (last && last.nodeType === Node.TEXT_NODE) last.appendData(piece);
        else output.appendChild(document.createTextNode(piece));
        this.line += piece;
      }
      if (i === pieces.length - 1) return;
      if (FRENCH.test(this.line)) {
        const text = output.lastChild;
        text.splitText(text.length - this.line.length); // text now ends before the line
        const french = document.createElement('span');
        french.lang = 'fr';
        french.appendChild(text.nextSibling);
        output.appendChild(french);
        output.appendChild(document.createTextNode('\n'));
      } else {
        const last = output.lastChild;
        if (last && last.nodeType === Node.TEXT_NODE) last.appendData('\n');
        else output.appendChild(document.createTextNode('\n'));
      }
      this.line = '';
    });
  }

  // The whole console at once, from empty (what a history printed): the
  // same text and French spans as write() makes, one text node for each run
  // of other lines, so that a long history costs one pass.
  writeAll(s) {
    const lines = s.split('\n');
    const tail = lines.pop();
    const nodes = document.createDocumentFragment();
    let plain = '';
    for (const text of lines) {
      if (!FRENCH.test(text)) {
        plain += text + '\n';
        continue;
      }
      if (plain) nodes.appendChild(document.createTextNode(plain));
      const french = document.createElement('span');
      french.lang = 'fr';
      french.textContent = text;
      nodes.appendChild(french);
      plain = '\n';
    }
    plain += tail;
    if (plain) nodes.appendChild(document.createTextNode(plain));
    this.output.appendChild(nodes);
    this.line = tail;
  }

  follow() {
    this.output.scrollTop = this.output.scrollHeight;
    this.updateFocus();
  }

  // A console that scrolls, down or sideways (on a narrow screen its lines
  // are wider than its box from the first dump on), takes the focus.
  updateFocus() {
    const output = this.output;
    if (output.scrollHeight > output.clientHeight || output.scrollWidth > output.clientWidth) output.tabIndex = 0;
    else output.removeAttribute('tabindex');
  }
}

export function init(session, root) {
  const output = root.getElementById('console');
  if (!output) return;
  const view = new Console(output);
  session.addEventListener('started', () => view.clear());
  session.addEventListener('output', (e) => {
    if (e.detail.whole) view.writeAll(e.detail.text);
    else view.write(e.detail.text);
    view.follow();
  });
  // The console's box, or the width of its lines, changes with the layout
  // (a resize, a new default font size, Enlarge) without its text changing.
  window.addEventListener('resize', () => view.updateFocus());
  if (typeof ResizeObserver === 'function') {
    const observer = new ResizeObserver(() => view.updateFocus());
    observer.observe(output);
    observer.observe(document.body);
  }
}
