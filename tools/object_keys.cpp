// object-keys: the square's and the triangle's own matrices after each of a
// run of letter keys, made by the viewer's own key handler on a real GL
// context (Mesa, in a GLUT window on a private Xvfb). The web page's state
// panel shows these matrices; its browser test checks them against this.
//
//   object-keys KEYS      for example: object-keys 'gggt,j'
//
// Prints the viewer's start-up dump (the base view), then for each key the
// square's matrix and the triangle's, each as the console prints a matrix.
#include "input.h"
#include "scene.h"
#include "xharness.h"

#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s KEYS\n", argv[0]);
        return 2;
    }
    const std::string keys = argv[1];
    if (keys.find('\033') != std::string::npos) {
        std::fprintf(stderr, "object-keys: Escape would end the run\n");
        return 2;
    }
    try {
        xharness::XvfbServer server;
        setenv("DISPLAY", server.display().c_str(), 1);
        int glut_argc = 1;
        char* glut_argv[] = {argv[0], nullptr};
        glutInit(&glut_argc, glut_argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
        glutInitWindowSize(640, 480);
        scene.window_id = glutCreateWindow("object-keys");
        setup_scene(scene.window_width, scene.window_height);
        for (const char key : keys) {
            on_key(static_cast<unsigned char>(key), 0, 0);
            print_matrix(scene.quad_matrix);
            print_matrix(scene.triangle_matrix);
        }
        glutExit();  // closes the display before the server goes
    } catch (const std::exception& error) {
        std::fprintf(stderr, "object-keys: %s\n", error.what());
        return 1;
    }
    return 0;
}
