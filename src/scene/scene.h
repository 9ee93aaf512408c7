// The viewer's window and scene: the program-wide state, the modelview stack
// layout, the console readouts and frame drawing.
//
// Modelview stack layout, outside the body of any operation: exactly two
// entries. The lower one is the base view, the translation (0, -1, -8),
// written once by setup_scene. The top one is the working matrix every frame
// is drawn with. The matrix mode is GL_MODELVIEW whenever no operation runs.
#ifndef TRANSFORM_VIEWER_SCENE_H
#define TRANSFORM_VIEWER_SCENE_H

#include "../trackball/trackball.h"

#include <GL/gl.h>
#include <cstdint>

struct SceneState {
    int32_t window_width = 512;        // pixels, as last passed to on_reshape
    int32_t window_height = 512;       // pixels, never 0
    int32_t window_id = 0;             // from glutCreateWindow
    Matrix4 quad_matrix = {};          // model matrix of the square
    Matrix4 triangle_matrix = {};      // model matrix of the triangle
    Matrix4 scratch_matrix = {};       // copy of the modelview matrix, for readouts and moves
    Quaternion current_rotation = {};  // accumulated trackball rotation
    Quaternion step_rotation = {};     // rotation of the latest drag step
    bool is_rotating = false;          // a plain left-button drag is in progress
    bool is_zooming = false;           // a Shift left-button drag is in progress
    int32_t pointer_x = 0;             // last pointer position, window pixels
    int32_t pointer_y = 0;
    float zoom_factor = 1.0f;              // field of view is 45 degrees / zoom_factor
    int32_t zoom_pointer_y = 0;            // pointer y at the previous Shift-drag event
    GLenum object_polygon_mode = GL_FILL;  // how the square and triangle are drawn
    // A drag step was composed into current_rotation that no
    // apply_view_rotation has shown yet. A plain left release applies it,
    // so a drag whose events all came between two frames still shows.
    bool rotation_unshown = false;
    bool console_utf8 = false;  // messages go out as UTF-8; chosen once at start-up
};

// The one instance, alive for the whole run.
extern SceneState scene;

// The window: GLUT's start-up (it takes its own options off argc/argv) and
// the 640 x 480 double-buffered RGBA window with depth, at (0, 0).
void create_window(int* argc, char** argv);

// Start-up and view bookkeeping.
void setup_scene(int32_t width, int32_t height);
void on_reshape(int width, int height);
void load_projection(int32_t width, int32_t height);
void apply_view_rotation();

// Console text. The French messages are ISO-8859-1 strings; they are
// written as UTF-8 only when standard output is a terminal whose LC_CTYPE
// (from the environment) is UTF-8, which main decides once, before anything
// is printed. Each message is flushed at once.
void choose_console_encoding();
void print_message(const char* latin1_text);

// Console readouts. Each message is flushed at once.
void print_matrix(const Matrix4 m);
void print_modelview();
void read_view_translation(float& x, float& y, float& z);
void print_view_translation();

// Frame drawing: the GLUT display handler, and the scene it draws (floor,
// square, triangle and their axes) on the current modelview and projection,
// with the objects' matrices and polygon mode. draw_scene leaves the polygon
// mode at the objects' and the shade model smooth.
void draw_scene();
void draw_frame();

#endif
