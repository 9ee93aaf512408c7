// Forced first into web/gl/gl.cpp and the viewer's scene sources when they
// are compiled natively for gl_subset_draw_test, beside Mesa: their GL, GLU
// and GLUT calls and the scene functions they define get names of their own
// (tvgl_...), so one test program holds both the viewer drawing through Mesa
// and the same viewer drawing through the web build's GL subset.
#ifndef TRANSFORM_VIEWER_TEST_GL_SUBSET_NAMES_H
#define TRANSFORM_VIEWER_TEST_GL_SUBSET_NAMES_H

#define glBegin tvgl_glBegin
#define glEnd tvgl_glEnd
#define glVertex3f tvgl_glVertex3f
#define glColor3f tvgl_glColor3f
#define glPolygonMode tvgl_glPolygonMode
#define glLineWidth tvgl_glLineWidth
#define glShadeModel tvgl_glShadeModel
#define glEnable tvgl_glEnable
#define glDepthFunc tvgl_glDepthFunc
#define glClearDepth tvgl_glClearDepth
#define glClearColor tvgl_glClearColor
#define glClear tvgl_glClear
#define glViewport tvgl_glViewport
#define glFlush tvgl_glFlush
#define glMatrixMode tvgl_glMatrixMode
#define glLoadIdentity tvgl_glLoadIdentity
#define glPushMatrix tvgl_glPushMatrix
#define glPopMatrix tvgl_glPopMatrix
#define glLoadMatrixf tvgl_glLoadMatrixf
#define glMultMatrixf tvgl_glMultMatrixf
#define glMultMatrixd tvgl_glMultMatrixd
#define glTranslatef tvgl_glTranslatef
#define glRotatef tvgl_glRotatef
#define glGetFloatv tvgl_glGetFloatv
#define gluPerspective tvgl_gluPerspective
#define glutSwapBuffers tvgl_glutSwapBuffers

#define setup_scene tvgl_setup_scene
#define on_reshape tvgl_on_reshape
#define load_projection tvgl_load_projection
#define apply_view_rotation tvgl_apply_view_rotation
#define print_matrix tvgl_print_matrix
#define print_modelview tvgl_print_modelview
#define read_view_translation tvgl_read_view_translation
#define print_view_translation tvgl_print_view_translation
#define draw_frame tvgl_draw_frame

#endif
