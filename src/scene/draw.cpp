// Drawing of one frame: the floor grid and the two objects with their axes.
// draw_scene is the whole scene on the current matrices, also drawn by the
// web page's outside view from an observer's place.
#include "scene.h"

#include <GL/freeglut.h>

namespace {

// White wireframe floor in the plane y = 0: 11 strips of 9 cells, each cell
// 6 x 6 units, from x = -30 to 36 and z = -30 to 24.
void draw_floor_grid()
{
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i <= 10; i++) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 9; j++) {
            const int z = 6 * j - 30;
            glVertex3f(static_cast<float>(6 * (i + 1) - 30), 0.0f, static_cast<float>(z));
            glVertex3f(static_cast<float>(6 * i - 30), 0.0f, static_cast<float>(z));
        }
        glEnd();
    }
}

// The object's own x, y and z axes in red, green and blue, 1.5 units long.
void draw_local_axes()
{
    glShadeModel(GL_FLAT);
    glLineWidth(5.0f);  // pixels
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.5f, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 1.5f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 1.5f);
    glEnd();
    glLineWidth(1.0f);
    glShadeModel(GL_SMOOTH);
}

void draw_quad_object()
{
    glShadeModel(GL_SMOOTH);
    glPushMatrix();
    glMultMatrixf(scene.quad_matrix);
    glColor3f(0.5f, 0.5f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glEnd();
    draw_local_axes();
    glPopMatrix();
}

void draw_triangle_object()
{
    glShadeModel(GL_SMOOTH);
    glPushMatrix();
    glMultMatrixf(scene.triangle_matrix);
    glBegin(GL_POLYGON);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glEnd();
    draw_local_axes();
    glPopMatrix();
}

}  // namespace

void draw_scene()
{
    draw_floor_grid();
    glPolygonMode(GL_FRONT_AND_BACK, scene.object_polygon_mode);  // fill unless W
    draw_quad_object();
    draw_triangle_object();
}

void draw_frame()
{
    if (scene.is_rotating) {
        apply_view_rotation();  // discards arrow-key moves made since
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_scene();
    glutSwapBuffers();
}
