// The workbench's sizes: page.css lays out the view, the console and the
// state panel in one of its layouts (--layout: wide, landscape or narrow),
// and this sizes the view and the console to the screen through
// --fit-width, --view-width and --console-lines, so that what the lesson
// needs is on the first screen. The view stays 4:3 with its positions
// mapped to the program's 640x480 window by the GLUT layer. Enlarge makes
// the console as tall as the screen.

const MIN_WIDTH = 240; // the narrowest view, CSS px
const KEEP = 8; // room kept under the first screen's last line, CSS px
const CONSOLE_LINES = [7, 20]; // beside the view on a wide screen: at least, at most
const CONSOLE_LINES_UNDER = 12; // elsewhere

// The widest view whose height is `height` or less: a multiple of 4 px, so
// that its height (4:3) is whole pixels too.
function widthFor(height) {
  return Math.max(MIN_WIDTH, Math.floor((height * 4) / 3 / 4) * 4);
}

function px(element, property) {
  return parseFloat(getComputedStyle(element)[property]) || 0;
}

function setProperty(name, value) {
  const style = document.documentElement.style;
  if (style.getPropertyValue(name) !== value) style.setProperty(name, value);
}

export function init(session, root) {
  const workbench = root.querySelector('.viewer');
  const windowBox = root.querySelector('.window');
  const viewColumn = root.querySelector('.view');
  const output = root.getElementById('console');
  const consoleSize = root.getElementById('console-size');
  if (!workbench || !windowBox || !viewColumn || !output || !consoleSize) return;
  const bar = consoleSize.parentNode;
  let enlarged = false;

  // The console's box around its lines: padding and border, CSS px.
  const consoleChrome = () =>
    px(output, 'paddingTop') + px(output, 'paddingBottom') + px(output, 'borderTopWidth') + px(output, 'borderBottomWidth');

  function fit() {
    const layout = getComputedStyle(workbench).getPropertyValue('--layout').trim();
    const screen = document.documentElement.clientHeight;
    const top = windowBox.getBoundingClientRect().top + window.scrollY;
    const gap = px(workbench, 'rowGap');
    const lineHeight = px(output, 'lineHeight');
    // What goes under the window on the first screen: its toolbar, and on a
    // wide screen the console's title and its fewest lines; on a narrow one
    // the panel down to the modelview table, if that leaves a view of half
    // the column's width or more.
    const toolbar = viewColumn.offsetHeight - windowBox.offsetHeight;
    const room = screen - top - KEEP - toolbar;
    let width = widthFor(room);
    if (layout === 'wide') {
      width = widthFor(room - gap - bar.offsetHeight - px(bar, 'marginBottom') - consoleChrome() - CONSOLE_LINES[0] * lineHeight);
    } else if (layout === 'narrow') {
      const state = root.getElementById('state');
      const modelview = root.getElementById('modelview');
      if (state && modelview && !state.hidden) {
        // Everything from the view's column down to the table's end (the
        // outside view too, when it is shown between them).
        const panel = modelview.getBoundingClientRect().bottom - viewColumn.getBoundingClientRect().bottom;
        const withPanel = widthFor(room - panel);
        if (room > panel && withPanel >= viewColumn.clientWidth / 2) width = withPanel;
      }
    }
    setProperty('--fit-width', `${width}px`);
    // The column as laid out now, within which the view is as wide as fits.
    setProperty('--view-width', `${Math.min(width, Math.floor(viewColumn.clientWidth / 4) * 4)}px`);

    // The console: beside the view, down to the first screen's bottom; else
    // a fixed number of lines; enlarged, as many as the screen shows.
    let lines = CONSOLE_LINES_UNDER;
    if (layout === 'wide') {
      const free = screen - KEEP - (output.getBoundingClientRect().top + window.scrollY) - consoleChrome();
      lines = Math.min(CONSOLE_LINES[1], Math.max(CONSOLE_LINES[0], Math.floor(free / lineHeight)));
    }
    if (enlarged) {
      const full = screen - 2 * KEEP - bar.offsetHeight - consoleChrome();
      lines = Math.max(lines, Math.floor(full / lineHeight));
    }
    setProperty('--console-lines', String(lines));
  }
  fit();
  window.addEventListener('resize', fit);
  // A new default font size reflows the page without a resize event: the
  // title's size follows it. (Nothing that the viewer's numbers change is
  // watched: the view keeps its size while they change.)
  const header = root.querySelector('header');
  if (header && typeof ResizeObserver === 'function') new ResizeObserver(fit).observe(header);
  // The outside view shown or hidden changes the room for the view.
  const outside = root.getElementById('outside-box');
  if (outside && typeof ResizeObserver === 'function') new ResizeObserver(fit).observe(outside);

  // Enlarge: the console as tall as the screen, scrolled into view; again,
  // back to its size in the workbench. Pressing it leaves the keyboard focus
  // where it was (on the view, for the keys), as the on-screen buttons do.
  consoleSize.addEventListener('mousedown', (e) => e.preventDefault());
  consoleSize.addEventListener('click', () => {
    enlarged = !enlarged;
    consoleSize.setAttribute('aria-pressed', String(enlarged));
    fit();
    if (enlarged) output.parentNode.scrollIntoView({ block: 'start' });
    output.scrollTop = output.scrollHeight;
  });
}
