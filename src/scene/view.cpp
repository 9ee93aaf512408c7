// Fixed GL state, projection, reshape and the modelview stack layout: the
// base view and the working matrix rebuilt from the trackball's rotation.
#include "scene.h"

#include <GL/glu.h>

void load_projection(int32_t width, int32_t height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The zoom narrows the vertical field of view; at 1 it is 45 degrees.
    gluPerspective(45.0 / scene.zoom_factor, static_cast<double>(width) / height, 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

void setup_scene(int32_t width, int32_t height)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);

    load_projection(width, height);

    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-1.5f, 1.0f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, scene.quad_matrix);
    glPopMatrix();

    glPushMatrix();
    glLoadIdentity();
    glTranslatef(1.5f, 1.0f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, scene.triangle_matrix);
    glPopMatrix();

    // The base view, on GL's initial identity; it never changes afterwards.
    glTranslatef(0.0f, -1.0f, -8.0f);
    print_modelview();

    drag_rotation(scene.current_rotation, 0.0f, 0.0f, 0.0f, 0.0f);  // identity
    glPushMatrix();                                                 // the working matrix, above the base view
    apply_view_rotation();
}

void on_reshape(int width, int height)
{
    if (height == 0) {
        height = 1;  // keeps the aspect and the pointer mapping finite
    }
    glViewport(0, 0, width, height);
    load_projection(width, height);
    scene.window_width = width;
    scene.window_height = height;
}

void apply_view_rotation()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();   // drop the working matrix...
    glPushMatrix();  // ...and start again from the base view
    Matrix4 rotation;
    rotation_matrix_from_quaternion(rotation, scene.current_rotation);
    glMultMatrixf(rotation);
    scene.rotation_unshown = false;
}
