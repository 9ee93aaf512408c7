// The page: one session that owns the viewer's program, given to every part
// of the page. Each part finds its elements in the document and does
// nothing where they are missing (a page built without one).
import createViewer from './transform-viewer.js';
import { Session } from './session.js';
import * as consoleView from './console.js';
import * as notice from './notice.js';
import * as layout from './layout.js';
import * as buttons from './buttons.js';
import * as panel from './panel.js';
import * as history from './history.js';
import * as offline from './offline.js';
import * as outside from './outside.js';

const canvas = document.getElementById('canvas');
const session = new Session({ canvas, createViewer });
// The buttons, the panel and the outside view build their elements before
// layout measures the page (the view is sized so that the panel's first
// tables fit beside or under it on the first screen).
for (const part of [consoleView, notice, buttons, panel, outside, layout]) part.init(session, document);
const initial = history.init(session, document);
offline.init(session, document);
canvas.focus({ preventScroll: true });
session.start(initial, 'load');
