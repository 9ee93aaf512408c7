// The page offline: registers the site's service worker (sw.js, made by the
// build), which keeps the files of one build and serves them with or without
// a network. A new build installs in the background and waits, so a page
// never runs on files of two builds: the next load of the page, once it has
// all its files, asks it to take over, and then every open page of the
// site, that one too, reloads onto it.

export function init(session) {
  if (!('serviceWorker' in navigator)) return;
  const workers = navigator.serviceWorker;
  // The first worker to take this page changes nothing the page runs on; a
  // new build taking over does.
  let controlled = Boolean(workers.controller);
  workers.addEventListener('controllerchange', () => {
    if (controlled) location.reload();
    controlled = true;
  });
  // After the load and the program's start (its first frame, or its
  // failure), so that the worker's fetching of the site waits for the
  // page's own and for the first frame; the page has then fetched all it
  // runs on.
  const register = () =>
    workers.register('sw.js').then(
      (registration) => {
        if (registration.waiting) registration.waiting.postMessage('take-over');
      },
      () => {
        // Without a worker (storage off, a private window) the page works as
        // before, from the network.
      },
    );
  let waiting = 2;
  const one = () => {
    waiting -= 1;
    if (waiting === 0) register();
  };
  if (document.readyState === 'complete') one();
  else window.addEventListener('load', one, { once: true });
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    one();
  };
  for (const type of ['ready', 'failed', 'ended']) session.addEventListener(type, start, { once: true });
}
