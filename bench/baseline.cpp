// bench-baseline: the floor for any GLUT viewer. It opens the viewer's
// window (same display mode, size and position, its own title), asks for a
// redraw on every key press and on every pointer motion with a button held,
// and draws nothing but a clear and a swap. Escape quits, as in the viewer.
//
//   bench-baseline [--triangle]
//
// With --triangle it also draws one small triangle per frame: the floor for
// a program that draws anything at all, which is when Mesa's llvmpipe first
// compiles shaders.
#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char KEY_ESCAPE = 27;

bool draw_triangle = false;

void on_display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw_triangle) {
        glBegin(GL_TRIANGLES);  // in clip space: a few pixels near the centre
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.02f, 0.0f);
        glVertex2f(0.0f, 0.02f);
        glEnd();
    }
    glutSwapBuffers();
}

void on_key(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == KEY_ESCAPE) {
        std::exit(0);
    }
    glutPostRedisplay();
}

void on_special_key(int /*key*/, int /*x*/, int /*y*/)
{
    glutPostRedisplay();
}

void on_drag(int /*x*/, int /*y*/)
{
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);  // GLUT's own options come off the command line first
    draw_triangle = argc > 1 && std::strcmp(argv[1], "--triangle") == 0;
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("transform-viewer bench baseline");
    glutDisplayFunc(on_display);
    glutKeyboardFunc(on_key);
    glutSpecialFunc(on_special_key);
    glutMotionFunc(on_drag);
    glutMainLoop();
    return 1;
}
