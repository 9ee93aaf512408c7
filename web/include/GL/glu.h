/* The one GLU call the viewer makes, for the web build (web/gl/). Same
 * signature as the real GLU header. */
#ifndef TRANSFORM_VIEWER_WEB_GLU_H
#define TRANSFORM_VIEWER_WEB_GLU_H

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);

#ifdef __cplusplus
}
#endif

#endif
