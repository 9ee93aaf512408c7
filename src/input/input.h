// The viewer's GLUT input handlers and the object edits they make.
//
// Handlers only change state and request a redraw; draw_frame does the
// drawing. Each handler that reads the modifier keys asks GLUT and passes
// the answer to a handle_* function, which tests can call with chosen
// modifiers.
#ifndef TRANSFORM_VIEWER_INPUT_H
#define TRANSFORM_VIEWER_INPUT_H

#include "../trackball/trackball.h"

// Mouse: a left drag turns the scene, a Shift left drag zooms.
void on_mouse_button(int button, int state, int x, int y);
void handle_mouse_button(int button, int state, int x, int y, int modifiers);
void on_mouse_drag(int x, int y);

// Letter keys: the objects, the polygon mode, the matrix dump and Escape.
void on_key(unsigned char key, int x, int y);
void move_along_local_z(float distance, Matrix4 matrix);  // scene units
void turn_about_local_y(float degrees, Matrix4 matrix);

// Arrow keys: the camera, in the eye's frame or (Shift) the scene's.
void on_arrow_key(int key, int x, int y);
void handle_arrow_key(int key, int modifiers);
void on_arrow_key_up(int key, int x, int y);

// The modifier bits that select a binding: Shift, Ctrl and Alt. Others that
// GLUT may report, such as an active Num Lock, are dropped.
int binding_modifiers(int modifiers);

#endif
