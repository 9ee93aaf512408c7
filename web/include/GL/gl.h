/* The part of OpenGL 1.1 that the viewer calls, for the web build, where it
 * is drawn through WebGL 2 by web/gl/. Signatures and enum values are those
 * of the real GL headers, so the viewer's sources compile unchanged against
 * either. The calls are declared from the subset's list, web/gl/gl_calls.def:
 * besides the viewer's calls it holds only glMultMatrixd (what
 * gluPerspective multiplies with) and glFlush (the end of a frame), so a new
 * GL call in the viewer fails to compile on the web until web/gl/ implements
 * it. Of the enums, GL_PROJECTION_MATRIX is the one the viewer does not use. */
#ifndef TRANSFORM_VIEWER_WEB_GL_H
#define TRANSFORM_VIEWER_WEB_GL_H

#define GL_VERSION_1_1 1

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef int GLint;
typedef unsigned int GLuint;
typedef int GLsizei;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;

/* glBegin modes */
#define GL_LINES 0x0001
#define GL_QUADS 0x0007
#define GL_QUAD_STRIP 0x0008
#define GL_POLYGON 0x0009

/* glClear mask bits */
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000

/* Depth test */
#define GL_LESS 0x0201
#define GL_DEPTH_TEST 0x0B71

/* Polygons and shading */
#define GL_FRONT_AND_BACK 0x0408
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_FLAT 0x1D00
#define GL_SMOOTH 0x1D01

/* Matrices */
#define GL_MODELVIEW_MATRIX 0x0BA6
#define GL_PROJECTION_MATRIX 0x0BA7
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701

#ifdef __cplusplus
extern "C" {
#endif

/* TVGL_SYMBOL(name), when defined before this header, gives each call a
 * symbol of its own (tests/support/gl_subset_names.h does, for the native
 * draw test); by default the calls have their usual symbols. */
#ifndef TVGL_SYMBOL
#define TVGL_SYMBOL(name)
#endif

#define TVGL_GL(mirror, result, name, parameters) result name parameters TVGL_SYMBOL(name);
#include "../../gl/gl_calls.def"

#ifdef __cplusplus
}
#endif

#endif
