// The GL subset's contexts: the program's own, on its window's canvas, and
// one the page's outside view draws in, each with its own matrix stacks,
// state and WebGL context. The program's context is current but while the
// outside view is drawn.
#ifndef TRANSFORM_VIEWER_WEB_GL_CONTEXT_H
#define TRANSFORM_VIEWER_WEB_GL_CONTEXT_H

namespace tvgl {

enum class Context { program = 0, outside = 1 };

// Makes `context` current. For the outside context, `width` x `height` is
// the size in CSS pixels its viewport and line widths are given in; its
// canvas's backing store may hold more device pixels (the page gives
// webgl.js the canvas). Whatever batch the other context had is drawn first.
void use_context(Context context, int width, int height);

}  // namespace tvgl

#endif
