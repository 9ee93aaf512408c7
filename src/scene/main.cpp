// Program entry: the window, the GLUT handlers and the start-up of the scene.
#include "../input/input.h"
#include "scene.h"

#include <GL/freeglut.h>

int main(int argc, char** argv)
{
    choose_console_encoding();  // before anything is printed
    create_window(&argc, argv);

    glutDisplayFunc(draw_frame);
    glutIdleFunc(nullptr);  // nothing moves on its own
    glutReshapeFunc(on_reshape);
    glutMouseFunc(on_mouse_button);
    glutMotionFunc(on_mouse_drag);
    glutKeyboardFunc(on_key);
    glutSpecialFunc(on_arrow_key);
    glutSpecialUpFunc(on_arrow_key_up);

    // The remembered 512 x 512, not the requested size: GLUT's first
    // reshape brings the projection up to the real window.
    setup_scene(scene.window_width, scene.window_height);

    glutMainLoop();
    return 1;  // the loop is not meant to return
}
