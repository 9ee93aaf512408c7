// The console under the view: the program's standard output as the
// session hands it over, ISO-8859-1 text (one character a byte), with each
// French message (the arrows' and the left button's) in a span marked
// lang="fr". It follows its newest line, and takes the keyboard focus while
// it has lines to scroll, so that they can be read without a pointer.
//
// Its cost stays the same however long the history: the text is kept in
// blocks of LINES lines, each laid out and painted only while it can be
// seen (content-visibility), at the height its lines take; a step through
// the history (the session's 'rewound') drops the text after the part it
// keeps and appends what follows, so that text that stays is never written
// again. Every line stays in the document: selecting, copying, finding and
// the screen reader's log (role=log) see the whole text.

// The viewer's messages in French.
const FRENCH = /^(Shift-)?(Fl\xe8che|Bouton) /;

// Lines a block holds (all but the last block hold exactly this many).
const LINES = 128;

class Console {
  constructor(output) {
    this.output = output;
    this.text = ''; // the text shown
    this.blocks = []; // {node, start: its first character in text, lines: finished lines in it}
    this.line = ''; // the unfinished last line, already shown
  }

  clear() {
    this.output.textContent = '';
    this.text = '';
    this.blocks = [];
    this.line = '';
    this.updateFocus();
  }

  newBlock(parent) {
    const node = document.createElement('span');
    node.className = 'lines';
    const block = { node, start: this.text.length, lines: 0 };
    this.blocks.push(block);
    parent.appendChild(node);
    return block;
  }

  // A finished block has its height told before it is laid out.
  finish(block) {
    block.node.style.setProperty('--lines', String(block.lines));
  }

  // Appends `s`; each finished line that is a French message moves into its
  // span. The console's text stays the bytes.
  write(s) {
    if (!s) return;
    let parent = this.output;
    // Many blocks at once (a history's output) are put together aside.
    const many = s.length > 4096;
    if (many) parent = document.createDocumentFragment();
    let block = this.blocks[this.blocks.length - 1];
    if (!block || block.lines === LINES) {
      if (block) this.finish(block);
      block = this.newBlock(parent);
    }
    let from = 0;
    while (from < s.length) {
      const newline = s.indexOf('\n', from);
      const end = newline < 0 ? s.length : newline;
      const piece = s.slice(from, end);
      const node = block.node;
      if (piece) {
        const last = node.lastChild;
        if (last && last.nodeType === Node.TEXT_NODE) last.appendData(piece);
        else node.appendChild(document.createTextNode(piece));
        this.line += piece;
      }
      this.text += piece;
      if (newline < 0) break;
      if (FRENCH.test(this.line)) {
        const text = node.lastChild;
        if (text.length > this.line.length) text.splitText(text.length - this.line.length);
        const french = document.createElement('span');
        french.lang = 'fr';
        french.appendChild(node.lastChild);
        node.appendChild(french);
        node.appendChild(document.createTextNode('\n'));
      } else {
        const last = node.lastChild;
        if (last && last.nodeType === Node.TEXT_NODE) last.appendData('\n');
        else node.appendChild(document.createTextNode('\n'));
      }
      this.text += '\n';
      this.line = '';
      block.lines++;
      from = newline + 1;
      if (block.lines === LINES && from < s.length) {
        this.finish(block);
        block = this.newBlock(parent);
      }
    }
    if (many) this.output.appendChild(parent);
  }

  // Keeps the first `length` characters and drops the rest.
  truncate(length) {
    if (length >= this.text.length) return;
    const blocks = this.blocks;
    while (blocks.length && blocks[blocks.length - 1].start >= length) blocks.pop().node.remove();
    this.text = this.text.slice(0, length);
    this.line = this.text.slice(this.text.lastIndexOf('\n') + 1);
    const block = blocks[blocks.length - 1];
    if (!block) return;
    // Nodes dropped from the block's end until it ends at `length`.
    const node = block.node;
    let end = block.start + node.textContent.length;
    while (end > length) {
      const last = node.lastChild;
      const size = last.textContent.length;
      if (end - size >= length) {
        last.remove();
        end -= size;
        continue;
      }
      const keep = length - (end - size);
      // A French line cut short is no longer a finished message.
      if (last.nodeType === Node.TEXT_NODE) last.deleteData(keep, size - keep);
      else last.replaceWith(document.createTextNode(last.textContent.slice(0, keep)));
      end = length;
    }
    block.lines = countLines(this.text, block.start);
    node.style.removeProperty('--lines');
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

// The finished lines of `text` from `from` on.
function countLines(text, from) {
  let n = 0;
  for (let i = text.indexOf('\n', from); i >= 0; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

export function init(session, root) {
  const output = root.getElementById('console');
  if (!output) return;
  const view = new Console(output);
  // While a program starts on a history or is set back on one, its output
  // comes at once when that is through; the console then shows its newest
  // line.
  let held = false;
  session.addEventListener('started', (e) => {
    view.clear();
    held = !!(e.detail.history && e.detail.history.length);
  });
  session.addEventListener('rewound', (e) => {
    view.truncate(e.detail.length);
    held = true;
  });
  session.addEventListener('output', (e) => {
    view.write(e.detail.text);
    if (!held) view.follow();
  });
  session.addEventListener('ready', () => {
    if (held) view.follow();
    held = false;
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
