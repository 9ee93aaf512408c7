// The page's history: every input the program received since it started
// (recorded by the GLUT layer, web/glut/glut.js), grouped into actions,
// with Undo, Redo and a History slider that step through them, and the
// address: after each action the URL's fragment holds the history of the
// state shown (history-code.js writes and reads it), so that a reload, a
// new tab or another browser opening it rebuilds that state. Every step
// back or forward starts a fresh program on the shorter or longer history
// (page.js's viewerRebuild); a new input while stepped back drops the
// actions after that point. Copy link and Save script hand the history on:
// as a link, and as an input script for the desktop viewer's player.
import * as code from './history-code.js';

(function () {
  var group = document.getElementById('history');
  if (!group) return;
  var undo = document.getElementById('history-undo');
  var redo = document.getElementById('history-redo');
  var slider = document.getElementById('history-slider');
  var copy = document.getElementById('history-copy');
  var save = document.getElementById('history-save');
  var status = document.getElementById('history-status');
  var alert = document.getElementById('history-alert');

  var timeline = []; // the events of every action, those undone too
  var starts = []; // where each action starts in the timeline
  var applied = 0; // the actions the state shown has received
  var grouper = new code.Grouper();
  var written = ''; // the fragment last written, without '#'
  var savedUrl = null;

  // The events of the first `count` actions.
  function prefix(count) {
    return timeline.slice(0, count < starts.length ? starts[count] : timeline.length);
  }

  function say(text) {
    status.textContent = text;
  }

  function refuse(reason) {
    alert.textContent = 'This link could not be read: ' + reason + '. The viewer started afresh.';
    alert.hidden = false;
  }

  function update() {
    slider.max = String(starts.length);
    slider.value = String(applied);
    slider.setAttribute('aria-valuetext', applied + ' of ' + starts.length + ' actions');
    undo.disabled = applied === 0;
    redo.disabled = applied >= starts.length;
  }

  // The address of the state shown, without a new entry in the browser's
  // history; none for a fresh start.
  function commit() {
    var fragment = '';
    if (applied > 0) {
      fragment = code.encode(prefix(applied));
      if (fragment.length > code.MAX_LENGTH || countInputs(prefix(applied)) > code.MAX_INPUTS) {
        fragment = '';
        say('The history is longer than a link holds (' + code.MAX_INPUTS + ' inputs): the address is the page\'s alone. ' +
          'Undo still works; Start again for a new history.');
      }
    }
    if (fragment !== written || location.hash.slice(1) !== fragment) {
      history.replaceState(history.state, '', fragment ? '#' + fragment : location.pathname + location.search);
      written = fragment;
    }
    update();
  }

  function countInputs(events) {
    var n = 0;
    for (var i = 0; i < events.length; i++) if (events[i][0] !== 'D') n++;
    return n;
  }

  function regroup(events) {
    grouper = new code.Grouper();
    events.forEach(function (e) {
      grouper.add(e);
    });
  }

  function load(events) {
    timeline = events;
    starts = code.actionStarts(events);
    applied = starts.length;
    regroup(events);
  }

  // Shows the state after `count` actions: a fresh program on them.
  function stepTo(count) {
    count = Math.max(0, Math.min(starts.length, count));
    if (count === applied) return;
    applied = count;
    window.viewerRebuild(prefix(count));
    commit();
  }

  // The history the page starts with: the link's, or none.
  function initial() {
    var hash = location.hash.slice(1);
    if (!hash) return null;
    var read = code.decode(hash);
    if (read.error) {
      refuse(read.error);
      written = '';
      history.replaceState(history.state, '', location.pathname + location.search);
      return null;
    }
    load(read.events);
    written = hash;
    update();
    return read.events.slice();
  }

  // An event the running program received (page.js passes them on).
  function record(e) {
    var kind = e[0];
    if (applied < starts.length) {
      if (kind === 'D') return; // a redraw of the state shown
      timeline = prefix(applied);
      starts = starts.slice(0, applied);
      regroup(timeline);
    }
    var last = timeline[timeline.length - 1];
    // A frame with nothing before it, or right after another, changes
    // nothing the program holds.
    if (kind === 'D' && (!last || last[0] === 'D')) return;
    if (grouper.add(e)) {
      starts.push(timeline.length);
      if (!alert.hidden) alert.hidden = true;
    }
    timeline.push(e);
    applied = starts.length;
    if (kind === 'D') return;
    if (grouper.idle() || (kind === 'K' && e[1] === 27)) commit();
    else update();
  }

  window.viewerHistory = {initial: initial, record: record};

  window.addEventListener('viewerstart', function (e) {
    if (e.detail.why !== 'again') return;
    timeline = [];
    starts = [];
    applied = 0;
    grouper = new code.Grouper();
    alert.hidden = true;
    say('');
    commit();
  });
  window.addEventListener('viewerended', commit);

  // A link opened in this same page: only its fragment changed.
  window.addEventListener('hashchange', function () {
    var hash = location.hash.slice(1);
    if (hash === written) return;
    var read = hash ? code.decode(hash) : {events: []};
    alert.hidden = true;
    if (read.error) {
      refuse(read.error);
      read.events = [];
    }
    load(read.events);
    written = '';
    window.viewerRebuild(read.events.slice());
    commit();
  });

  undo.addEventListener('click', function () {
    stepTo(applied - 1);
  });
  redo.addEventListener('click', function () {
    stepTo(applied + 1);
  });
  slider.addEventListener('input', function () {
    stepTo(Number(slider.value));
  });

  copy.addEventListener('click', function () {
    var url = location.href;
    var copied = function () {
      say('Link copied: ' + url.length + ' characters, ' + applied + ' actions.');
    };
    var copyText = function () {
      if (!navigator.clipboard || !navigator.clipboard.writeText) {
        say('This browser cannot copy the link: copy it from the address bar.');
        return;
      }
      navigator.clipboard.writeText(url).then(copied, function () {
        say('The browser would not copy the link: copy it from the address bar.');
      });
    };
    if (navigator.share) {
      navigator.share({title: document.title, url: url}).then(function () {
        say('Link shared: ' + url.length + ' characters, ' + applied + ' actions.');
      }, function (error) {
        if (error && error.name === 'AbortError') say('Sharing cancelled.');
        else copyText();
      });
    } else {
      copyText();
    }
  });

  save.addEventListener('click', function () {
    var events = prefix(applied);
    var text = code.script(events);
    if (savedUrl) URL.revokeObjectURL(savedUrl);
    savedUrl = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    var link = document.createElement('a');
    link.href = savedUrl;
    link.download = 'transform-viewer-history.txt';
    link.hidden = true;
    group.appendChild(link);
    link.click();
    link.remove();
    say('Saved transform-viewer-history.txt: ' + applied + ' actions as an input script for play-desktop.');
  });

  // A press on a button leaves the keyboard focus where it was (on the
  // view, for its keys), as the on-screen keys do; Tab still reaches them.
  group.addEventListener('mousedown', function (e) {
    if (e.target.closest('button')) e.preventDefault();
  });

  update();
})();
