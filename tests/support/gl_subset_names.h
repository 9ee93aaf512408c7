// Forced first into web/gl/gl.cpp and the viewer's scene sources when they
// are compiled natively for gl_subset_draw_test, beside Mesa: their GL, GLU
// and GLUT calls and the scene functions they define get names of their own
// (tvgl_...), so one test program holds both the viewer drawing through Mesa
// and the same viewer drawing through the web build's GL subset.
//
// The subset's calls keep their names in the source and take tvgl_ symbols
// (an assembler name on each declaration, which the web build's <GL/gl.h>
// and <GL/glu.h> make from the subset's list, web/gl/gl_calls.def). The one
// GLUT call and the scene functions are renamed here.
#ifndef TRANSFORM_VIEWER_TEST_GL_SUBSET_NAMES_H
#define TRANSFORM_VIEWER_TEST_GL_SUBSET_NAMES_H

#define TVGL_SYMBOL(name) __asm__("tvgl_" #name)

#define glutSwapBuffers tvgl_glutSwapBuffers

#define setup_scene tvgl_setup_scene
#define on_reshape tvgl_on_reshape
#define load_projection tvgl_load_projection
#define apply_view_rotation tvgl_apply_view_rotation
#define print_matrix tvgl_print_matrix
#define print_modelview tvgl_print_modelview
#define read_view_translation tvgl_read_view_translation
#define print_view_translation tvgl_print_view_translation
#define draw_scene tvgl_draw_scene
#define draw_frame tvgl_draw_frame

#endif
