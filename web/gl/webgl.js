// The WebGL 2 end of the web build's GL subset (gl.cpp): the context, one
// tiny shader program, and the batch of a frame. gl.cpp hands over triangles
// already in clip coordinates with one colour a vertex; they are kept in the
// order given, so depth ties resolve as GL's would, and drawn in one call
// when the frame ends (glutSwapBuffers calls TVGL.flush()), before a clear
// or a state change, or at the latest when the current task's JavaScript is
// done. The canvas's backing store may hold more pixels than the program's
// window (a sharp screen): gl.cpp asks for the scale and draws in device
// pixels. Linked with --js-library.

var LibraryTVGL = {
  $TVGL: {
    gl: null,
    buffer: null,
    data: null, // Float32Array, 7 floats a vertex: x y z w r g b (the library object is copied as source text, so made at run time)
    used: 0, // floats of data in use
    flushQueued: false,
    scaleX: 1, // device pixels a window pixel, set by GLUT from the canvas's size
    scaleY: 1,
    // The fields above are the current context's (context.h). The other
    // one's wait here while it is not current: the program's while the
    // outside view is drawn, the outside view's (null until the first
    // draw) the rest of the time.
    context: 0,
    parked: null,
    outsideCanvas: null, // the canvas the outside view's context is on

    setScale: function (x, y) {
      TVGL.scaleX = x;
      TVGL.scaleY = y;
    },

    // A WebGL 2 context on the canvas, shaped like the desktop window's
    // framebuffer; false when the browser has no WebGL 2.
    createContext: function (canvas) {
      var made = TVGL.makeContext(canvas);
      if (!made) return false;
      TVGL.gl = made.gl;
      TVGL.buffer = made.buffer;
      TVGL.data = made.data;
      return true;
    },

    // The fields a context keeps: its WebGL context with the shader program
    // and the vertex buffer bound, and its batch; null with no WebGL 2.
    makeContext: function (canvas) {
      var gl = null;
      try {
        gl = canvas.getContext('webgl2', {
          // Opaque, so the canvas shows black where the viewer clears with
          // alpha 0, on any page colour.
          alpha: false,
          depth: true,
          stencil: false,
          antialias: false,
          preserveDrawingBuffer: true,
        });
      } catch (e) {
        gl = null;
      }
      if (!gl) return false;

      var vertexShader =
        '#version 300 es\n' +
        'layout(location = 0) in vec4 position;\n' +
        'layout(location = 1) in vec3 color;\n' +
        'out vec3 shade;\n' +
        'void main() { gl_Position = position; shade = color; }\n';
      var fragmentShader =
        '#version 300 es\n' +
        'precision highp float;\n' +
        'in vec3 shade;\n' +
        'out vec4 fragment;\n' +
        // To 8 bits as GL rounds a colour, with a hair's margin so that a
        // constant 0.5 interpolated to 0.4999999 still gives 128.
        'void main() { fragment = vec4(floor(shade * 255.0 + 0.501) / 255.0, 1.0); }\n';
      var program = gl.createProgram();
      [
        [gl.VERTEX_SHADER, vertexShader],
        [gl.FRAGMENT_SHADER, fragmentShader],
      ].forEach(function (stage) {
        var shader = gl.createShader(stage[0]);
        gl.shaderSource(shader, stage[1]);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
      });
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
        err('webgl: ' + gl.getProgramInfoLog(program));
        return false;
      }
      gl.useProgram(program);

      gl.bindVertexArray(gl.createVertexArray());
      var buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 28, 0);
      gl.enableVertexAttribArray(1);
      gl.vertexAttribPointer(1, 3, gl.FLOAT, false, 28, 16);
      // GL's initial state, which WebGL shares but for the viewport.
      gl.disable(gl.DEPTH_TEST);
      gl.depthFunc(gl.LESS);
      return {gl: gl, buffer: buffer, data: new Float32Array(7 * 4096), used: 0, scaleX: 1, scaleY: 1};
    },

    // Swaps the current context's fields with the parked ones.
    swap: function () {
      var parked = TVGL.parked;
      var current = {gl: TVGL.gl, buffer: TVGL.buffer, data: TVGL.data, used: TVGL.used,
        scaleX: TVGL.scaleX, scaleY: TVGL.scaleY};
      TVGL.gl = parked.gl;
      TVGL.buffer = parked.buffer;
      TVGL.data = parked.data;
      TVGL.used = parked.used;
      TVGL.scaleX = parked.scaleX;
      TVGL.scaleY = parked.scaleY;
      TVGL.parked = current;
    },

    // The outside view's context, on the canvas the page names
    // (Module['outsideCanvas']), made again when that canvas changes; a
    // context without WebGL does nothing (gl null), as a replay's frames.
    outsideContext: function () {
      var canvas = Module['outsideCanvas'] || null;
      if (TVGL.parked && TVGL.outsideCanvas === canvas) return TVGL.parked;
      TVGL.outsideCanvas = canvas;
      var made = canvas ? TVGL.makeContext(canvas) : null;
      return made || {gl: null, buffer: null, data: new Float32Array(7 * 4096), used: 0, scaleX: 1, scaleY: 1};
    },

    // Draws what is batched, in order.
    flush: function () {
      var gl = TVGL.gl;
      TVGL.flushQueued = false;
      if (!gl || TVGL.used === 0) return;
      gl.bufferData(gl.ARRAY_BUFFER, TVGL.data.subarray(0, TVGL.used), gl.STREAM_DRAW);
      gl.drawArrays(gl.TRIANGLES, 0, TVGL.used / 7);
      TVGL.used = 0;
    },
  },

  // Makes the program's context (0) or the outside view's (1) current, the
  // batch of the one left drawn first. The outside view's drawing is given
  // in width x height CSS pixels of its canvas.
  tvgl_select_context__deps: ['$TVGL'],
  tvgl_select_context: function (context, width, height) {
    if (context === TVGL.context) return;
    TVGL.flush();
    if (context === 1) {
      TVGL.parked = TVGL.outsideContext();
      TVGL.swap();
      var canvas = TVGL.outsideCanvas;
      if (canvas && width > 0 && height > 0) {
        TVGL.scaleX = canvas.width / width;
        TVGL.scaleY = canvas.height / height;
      }
    } else {
      TVGL.swap();
    }
    TVGL.context = context;
  },

  tvgl_submit__deps: ['$TVGL'],
  tvgl_submit: function (vertices, count) {
    if (!TVGL.gl) return;
    var floats = count * 7;
    if (TVGL.used + floats > TVGL.data.length) {
      var grown = new Float32Array(Math.max(TVGL.data.length * 2, TVGL.used + floats));
      grown.set(TVGL.data.subarray(0, TVGL.used));
      TVGL.data = grown;
    }
    TVGL.data.set(HEAPF32.subarray(vertices >> 2, (vertices >> 2) + floats), TVGL.used);
    TVGL.used += floats;
    // Drawn by the end of this task even if no swap asks for it.
    if (!TVGL.flushQueued) {
      TVGL.flushQueued = true;
      queueMicrotask(TVGL.flush);
    }
  },

  // While GLUT draws a frame for its effect on the program alone (a history
  // replayed), there is no context to draw on: gl.cpp makes no triangles.
  tvgl_discarding__deps: ['$TVGL'],
  tvgl_discarding: function () {
    return TVGL.gl ? 0 : 1;
  },

  tvgl_flush__deps: ['$TVGL'],
  tvgl_flush: function () {
    TVGL.flush();
  },

  tvgl_clear__deps: ['$TVGL'],
  tvgl_clear: function (mask, red, green, blue, alpha, depth) {
    var gl = TVGL.gl;
    if (!gl) return;
    TVGL.flush();
    gl.clearColor(red, green, blue, alpha);
    gl.clearDepth(depth);
    gl.clear(mask & (gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT));
  },

  // Device pixels a window pixel, across and down.
  tvgl_pixel_scale__deps: ['$TVGL'],
  tvgl_pixel_scale: function (xy) {
    HEAPF32[xy >> 2] = TVGL.scaleX;
    HEAPF32[(xy >> 2) + 1] = TVGL.scaleY;
  },

  tvgl_viewport__deps: ['$TVGL'],
  tvgl_viewport: function (x, y, width, height) {
    if (!TVGL.gl) return;
    TVGL.flush();
    TVGL.gl.viewport(x, y, width, height);
  },

  tvgl_depth_test__deps: ['$TVGL'],
  tvgl_depth_test: function (enabled) {
    var gl = TVGL.gl;
    if (!gl) return;
    TVGL.flush();
    if (enabled) gl.enable(gl.DEPTH_TEST);
    else gl.disable(gl.DEPTH_TEST);
  },

  tvgl_depth_func__deps: ['$TVGL'],
  tvgl_depth_func: function (func) {
    if (!TVGL.gl) return;
    TVGL.flush();
    TVGL.gl.depthFunc(func); // GL's and WebGL's enum values are the same
  },
};

mergeInto(LibraryManager.library, LibraryTVGL);
