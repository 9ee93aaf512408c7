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
// first checkpoint, right after the start-up.

// Bytes a block: the unit in which a checkpoint's memory is told apart from
// the base's.
export const BLOCK = 256;

// Events between two checkpoints. A step replays at most this many events
// after the checkpoint it restores.
export const SPACING = 500;

const WORDS = BLOCK / 4;

export class Checkpoints {
  // `memory()`: the program's memory as a Uint8Array; `used()`: the bytes
  // of it in use from its start.
  constructor(memory, used) {
    this.memory = memory;
    this.used = used;
    this.base = null; // Uint8Array: the memory in use at the first checkpoint
    this.base32 = null;
    this.points = []; // rising `at`: {at, used, blocks, data, saved}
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
    const heap32 = new Int32Array(heap.buffer, 0, used >> 2);
    const base32 = this.base32;
    const baseWords = base32.length;
    const differing = [];
    for (let block = 0, word = 0; word < heap32.length; block++, word += WORDS) {
      const end = word + WORDS;
      let i = word;
      if (end <= baseWords) {
        while (i < end && heap32[i] === base32[i]) i++;
      } else {
        while (i < end && heap32[i] === (i < baseWords ? base32[i] : 0)) i++;
      }
      if (i < end) differing.push(block);
    }
    const data = new Uint8Array(differing.length * BLOCK);
    differing.forEach((block, k) => data.set(heap.subarray(block * BLOCK, block * BLOCK + BLOCK), k * BLOCK));
    const point = { at, used, blocks: Int32Array.from(differing), data, saved };
    const points = this.points;
    let k = points.length;
    while (k > 0 && points[k - 1].at >= at) k--;
    points.splice(k, points[k] && points[k].at === at ? 1 : 0, point);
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
    for (const p of this.points) total += p.data.length + p.blocks.length * 4;
    return total;
  }
}
