// The viewer's window: GLUT's start-up and the one window the program draws
// in. The program, the in-process GL tests and the frame benchmark all open
// it here, so they draw into the same kind of window.
#include "scene.h"
#include "window_title.h"

#include <GL/freeglut.h>

void create_window(int* argc, char** argv)
{
    glutInit(argc, argv);  // GLUT takes its own options off the command line
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(0, 0);
    scene.window_id = glutCreateWindow(VIEWER_WINDOW_TITLE);
}
