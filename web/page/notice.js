// The notice over the view: what the page says when the viewer ends, cannot
// start or loses its WebGL context, with a Start again button after the
// viewer ended (a fresh program in place, without a reload).

const MESSAGES = {
  'no-webgl2':
    'This browser cannot run the viewer: it has no WebGL 2 (or it is switched off). ' +
    'Try a current Firefox, Chrome, Edge or Safari with hardware acceleration on.',
  'context-lost':
    "The browser took the viewer's WebGL context away (a graphics reset, or too many pages using WebGL). " +
    'Reload the page to start it again.',
  abort: 'The viewer stopped with an internal error (see the browser console). Reload the page to start it again.',
};

export function init(session, root) {
  const notice = root.getElementById('notice');
  if (!notice) return;

  function show(message, kind) {
    notice.textContent = message;
    notice.className = `notice ${kind}`;
    notice.hidden = false;
  }

  const hide = () => {
    notice.hidden = true;
    notice.textContent = '';
  };
  session.addEventListener('started', hide);
  session.addEventListener('rewound', hide);

  session.addEventListener('failed', (e) => {
    const reason = e.detail.reason;
    if (reason === 'no-webgl2') session.canvas.hidden = true;
    show(MESSAGES[reason], 'failed');
  });

  session.addEventListener('ended', (e) => {
    session.canvas.classList.add('ended');
    show(`The viewer has ended (exit status ${e.detail.status}). Start it again here, or reload the page. `, 'ended');
    const again = document.createElement('button');
    again.type = 'button';
    again.id = 'start-again';
    again.textContent = 'Start again';
    again.addEventListener('click', () => session.again());
    notice.appendChild(again);
    // A history rebuilt on an ended program leaves the focus where it was.
    if (session.why !== 'history' || document.activeElement === document.body) again.focus({ preventScroll: true });
  });
}
