// Checkpoints of the program's state along its history, so that a step
// through the history (web/page/session.js) sets the running program back
// to the nearest one and replays only the events after it, rather than
// starting a fresh program on every event from the first.
//
// The state is the program's WebAssembly memory (SceneState, the
// trackball's counter, the GL subset's stacks and state, stdio's buffers,
// the allocator's own books) and what the GLUT layer keeps in JavaScript
// (glut.js's saved()). Of the memory only the part in use is kept, up to
// the allocator's break (every byte above it is zero in any program), and
// of that only the blocks that differ from the base: the memory at the
// first checkpoint, right after the start-up. A checkpoint is first a plain
// copy of the memory in use, told against the base when the page is idle.

// Bytes a block: the unit in which a checkpoint's memory is told apart from
// the base's.
export const BLOCK = 256;

// Events between two checkpoints. A step replays at most this many events
// after the checkpoint it restores. Measured in Chromium on a loaded
// 15-core machine (docs/performance.md): a replayed event costs some 2 us
// (a trackball motion, a frame's matrices), a checkpoint some 0.1 to 0.3
// ms to copy and as much again, when idle, to tell against the base, and
// holds a few kB then; 500 events keep a step's replay near 1 ms.
export const SPACING = 500;

// The spacing of the checkpoints a link's history takes before its first
// frame: fewer copies on the way to it; the steps that follow take the
// ones between as they replay past them.
export const LOAD_SPACING = 4 * SPACING;

const WORDS = BLOCK / 4;

export class Checkpoints {
  // `memory()`: the program's memory as a Uint8Array; `used()`: the bytes
  // of it in use from its start.
  constructor(memory, used, onCompacted = () => {}) {
    this.memory = memory;
    this.used = used;
    this.onCompacted = onCompacted; // called when every checkpoint is told against the base
    this.base = null; // Uint8Array: the memory in use at the first checkpoint
    this.base32 = null;
    this.points = []; // rising `at`: {at, used, raw or blocks and data, saved}
    this.compacting = false;
  }

  // The used length, whole blocks, within the memory.
  extent() {
    const heap = this.memory();
    return Math.min(heap.length, Math.ceil(this.used() / BLOCK) * BLOCK);
  }

  // The state after `at` events; `saved` is the GLUT layer's part.
  take(at, saved) {
    const heap = this.memory();
    const used = this.extent();
    if (at === 0) {
      this.base = heap.slice(0, used);
      this.base32 = new Int32Array(this.base.buffer);
      this.points = [{ at: 0, used, blocks: new Int32Array(0), data: new Uint8Array(0), saved }];
      return;
    }
    // A copy now (a memcpy); told against the base later, when the page
    // is idle, so that a long replay is not held up by it.
    const point = { at, used, raw: heap.slice(0, used), blocks: null, data: null, saved };
    const points = this.points;
    let k = points.length;
    while (k > 0 && points[k - 1].at >= at) k--;
    points.splice(k, points[k] && points[k].at === at ? 1 : 0, point);
    this.scheduleCompact();
  }

  scheduleCompact() {
    if (this.compacting) return;
    this.compacting = true;
    const idle = typeof requestIdleCallback === 'function'
      ? (work) => requestIdleCallback(work, { timeout: 1000 })
      : (work) => setTimeout(() => work(null), 0);
    const work = (deadline) => {
      for (const point of this.points) {
        if (!point.raw) continue;
        this.compact(point);
        if (!deadline || deadline.timeRemaining() < 2) break;
      }
      if (this.points.some((p) => p.raw)) {
        idle(work);
      } else {
        this.compacting = false;
        this.onCompacted(this.bytes());
      }
    };
    idle(work);
  }

  // The blocks of a copy that differ from the base's, kept in its place.
  compact(point) {
    const raw = point.raw;
    const words = new Int32Array(raw.buffer, 0, raw.length >> 2);
    const base32 = this.base32;
    const baseWords = base32.length;
    const differing = [];
    for (let block = 0, word = 0; word < words.length; block++, word += WORDS) {
      const end = word + WORDS;
      let i = word;
      if (end <= baseWords) {
        while (i < end && words[i] === base32[i]) i++;
      } else {
        while (i < end && words[i] === (i < baseWords ? base32[i] : 0)) i++;
      }
      if (i < end) differing.push(block);
    }
    const data = new Uint8Array(differing.length * BLOCK);
    differing.forEach((block, k) => data.set(raw.subarray(block * BLOCK, block * BLOCK + BLOCK), k * BLOCK));
    point.blocks = Int32Array.from(differing);
    point.data = data;
    point.raw = null;
  }

  has(at) {
    return this.points.some((p) => p.at === at);
  }

  // Puts back the memory of the nearest checkpoint at or before `limit`
  // events; returns it.
  restore(limit) {
    const points = this.points;
    let k = points.length - 1;
    while (k > 0 && points[k].at > limit) k--;
    const point = points[k];
    const heap = this.memory();
    const now = this.extent();
    if (point.raw) {
      heap.set(point.raw, 0);
      if (now > point.raw.length) heap.fill(0, point.raw.length, now);
      return point;
    }
    heap.set(this.base, 0);
    if (now > this.base.length) heap.fill(0, this.base.length, now);
    const { blocks, data } = point;
    for (let j = 0; j < blocks.length; j++) {
      heap.set(data.subarray(j * BLOCK, j * BLOCK + BLOCK), blocks[j] * BLOCK);
    }
    return point;
  }

  // Forgets the checkpoints after `count` events (a history that went
  // another way from there).
  dropAfter(count) {
    const points = this.points;
    let k = points.length;
    while (k > 1 && points[k - 1].at > count) k--;
    points.length = k;
  }

  // The bytes held: the base and every checkpoint's blocks.
  bytes() {
    let total = this.base ? this.base.length : 0;
    for (const p of this.points) total += p.raw ? p.raw.length : p.data.length + p.blocks.length * 4;
    return total;
  }
}
