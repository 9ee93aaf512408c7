// A GLUT event echo for testing web/glut in a browser: it prints every
// callback GLUT makes, with its arguments and glutGetModifiers, one line
// each, on the page's console. Escape ends it like the viewer (destroy the
// window, exit 0); 'Q' exits with status 3; 'r' asks for three redraws.
#include <GL/freeglut.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <unistd.h>

namespace {

int window_id = 0;

void on_display()
{
    glutSwapBuffers();
}

void on_reshape(int width, int height)
{
    std::printf("reshape %d %d\n", width, height);
    std::fflush(stdout);
}

void on_mouse(int button, int state, int x, int y)
{
    std::printf("mouse %d %d %d %d mods %d\n", button, state, x, y, glutGetModifiers());
    std::fflush(stdout);
}

void on_motion(int x, int y)
{
    std::printf("motion %d %d\n", x, y);
    std::fflush(stdout);
    glutPostRedisplay();
}

void on_key(unsigned char key, int /*x*/, int /*y*/)
{
    std::printf("key %d mods %d\n", key, glutGetModifiers());
    std::fflush(stdout);
    if (key == 27) {
        glutDestroyWindow(window_id);
        std::exit(0);
    }
    if (key == 'Q') {
        std::exit(3);
    }
    if (key == 'r') {
        glutPostRedisplay();
        glutPostRedisplay();
        glutPostRedisplay();
    }
}

void on_special(int key, int /*x*/, int /*y*/)
{
    std::printf("special %d mods %d\n", key, glutGetModifiers());
    std::fflush(stdout);
}

void on_special_up(int key, int /*x*/, int /*y*/)
{
    std::printf("specialup %d mods %d\n", key, glutGetModifiers());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(0, 0);
    window_id = glutCreateWindow("GLUT echo \xe9");  // the title is Latin-1 too

    // What the program learns about its standard output and locale.
    std::setlocale(LC_CTYPE, "");
    std::printf("isatty %d codeset %s\n", isatty(STDOUT_FILENO), nl_langinfo(CODESET));
    // Every byte but NUL and newline, which the page shows as ISO-8859-1.
    for (int c = 1; c < 256; c++) {
        if (c != '\n') {
            std::putchar(c);
        }
    }
    std::putchar('\n');
    std::fflush(stdout);

    glutDisplayFunc(on_display);
    glutIdleFunc(nullptr);
    glutReshapeFunc(on_reshape);
    glutMouseFunc(on_mouse);
    glutMotionFunc(on_motion);
    glutKeyboardFunc(on_key);
    glutSpecialFunc(on_special);
    glutSpecialUpFunc(on_special_up);
    glutMainLoop();
    return 1;
}
