/* The one GLU call the viewer makes, for the web build (web/gl/), declared
 * from the subset's list, web/gl/gl_calls.def. Same signature as the real
 * GLU header. */
#ifndef TRANSFORM_VIEWER_WEB_GLU_H
#define TRANSFORM_VIEWER_WEB_GLU_H

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TVGL_GLU(mirror, result, name, parameters) result name parameters TVGL_SYMBOL(name);
#include "../../gl/gl_calls.def"

#ifdef __cplusplus
}
#endif

#endif
