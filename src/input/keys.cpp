// Letter keys: move and turn the square and the triangle in their own frames,
// choose outline or filled objects, dump the modelview matrix, quit.
#include "../scene/scene.h"
#include "input.h"

#include <GL/freeglut.h>
#include <cstdlib>

namespace {

constexpr unsigned char KEY_ESCAPE = 27;
constexpr float MOVE_STEP = 1.0f;  // scene units along the object's z
constexpr float TURN_STEP = 5.0f;  // degrees about the object's y

}  // namespace

void on_key(unsigned char key, int /*x*/, int /*y*/)
{
    switch (key) {
    case KEY_ESCAPE:
        glutDestroyWindow(scene.window_id);
        std::exit(0);
    case 't':
        move_along_local_z(MOVE_STEP, scene.quad_matrix);
        break;
    case 'v':
        move_along_local_z(-MOVE_STEP, scene.quad_matrix);
        break;
    case 'f':
        turn_about_local_y(-TURN_STEP, scene.quad_matrix);
        break;
    case 'g':
        turn_about_local_y(TURN_STEP, scene.quad_matrix);
        break;
    case 'i':
        move_along_local_z(MOVE_STEP, scene.triangle_matrix);
        break;
    case ',':
        move_along_local_z(-MOVE_STEP, scene.triangle_matrix);
        break;
    case 'j':
        turn_about_local_y(-TURN_STEP, scene.triangle_matrix);
        break;
    case 'k':
        turn_about_local_y(TURN_STEP, scene.triangle_matrix);
        break;
    case 'W':
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        scene.object_polygon_mode = GL_LINE;  // draw_frame resets the mode each frame
        break;
    case 'S':
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        scene.object_polygon_mode = GL_FILL;
        break;
    case 'm':
        print_modelview();
        break;
    default:
        break;
    }
    glutPostRedisplay();
}

// Both edits multiply the object's matrix on the right, so they follow the
// object's present orientation; GL does the arithmetic on a third stack
// entry, which is popped so the working matrix is left alone.
void move_along_local_z(float distance, Matrix4 matrix)
{
    glPushMatrix();
    glLoadMatrixf(matrix);
    glTranslatef(0.0f, 0.0f, distance);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    glPopMatrix();
}

void turn_about_local_y(float degrees, Matrix4 matrix)
{
    glPushMatrix();
    glLoadMatrixf(matrix);
    glRotatef(degrees, 0.0f, 1.0f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    glPopMatrix();
}
