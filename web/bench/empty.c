/* The empty page the web benchmark compares the viewer's page against: a
 * program on emscripten's own GLUT and GL that opens the same 640 x 480
 * window, clears and swaps when it redraws, and asks for a redraw on every
 * pointer motion with a button held. It draws nothing else.
 *
 * After each swap it reports the frame the way the viewer's page does
 * (<html data-frames> and data-ready), so the benchmark times both pages
 * with one probe. */
#include <GL/glut.h>
#include <emscripten.h>

static void display(void)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    /* clang-format off */
    EM_ASM({
        var root = document.documentElement;
        var count = Number(root.dataset.frames || 0) + 1;
        root.dataset.frames = String(count);
        root.dataset.ready = '1';
    });
    /* clang-format on */
}

static void motion(int x, int y)
{
    (void)x;
    (void)y;
    glutPostRedisplay();
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutCreateWindow("empty");
    glutDisplayFunc(display);
    glutMotionFunc(motion);
    glutMainLoop();
    return 0;
}
