// Arrow keys: walk and turn the camera by changing the working matrix in
// place, in the eye's frame, or in the scene's frame with Shift.
#include "../scene/scene.h"
#include "input.h"

#include <GL/freeglut.h>

namespace {

struct ArrowMessages {
    int key;
    const char* pressed;
    const char* released;
};

// ISO-8859-1 text; print_message converts it for a UTF-8 terminal.
constexpr ArrowMessages ARROW_MESSAGES[] = {
    {GLUT_KEY_LEFT, "Fl\350che gauche enfonc\351e\n", "Fl\350che gauche rel\342ch\351e\n"},
    {GLUT_KEY_UP, "Fl\350che haut enfonc\351e\n", "Fl\350che haut rel\342ch\351e\n"},
    {GLUT_KEY_RIGHT, "Fl\350che droite enfonc\351e\n", "Fl\350che droite rel\342ch\351e\n"},
    {GLUT_KEY_DOWN, "Fl\350che bas enfonc\351e\n", "Fl\350che bas rel\342ch\351e\n"},
};

// The messages of an arrow key, or nullptr for any other special key.
const ArrowMessages* find_arrow(int key)
{
    for (const ArrowMessages& arrow : ARROW_MESSAGES) {
        if (arrow.key == key) {
            return &arrow;
        }
    }
    return nullptr;
}

// Multiplies the current matrix by the key's move: one unit along z, or one
// degree about y.
void apply_arrow_move(int key)
{
    switch (key) {
    case GLUT_KEY_LEFT:
        glRotatef(-1.0f, 0.0f, 1.0f, 0.0f);
        break;
    case GLUT_KEY_UP:
        glTranslatef(0.0f, 0.0f, 1.0f);
        break;
    case GLUT_KEY_RIGHT:
        glRotatef(1.0f, 0.0f, 1.0f, 0.0f);
        break;
    case GLUT_KEY_DOWN:
        glTranslatef(0.0f, 0.0f, -1.0f);
        break;
    default:
        break;
    }
}

}  // namespace

void on_arrow_key(int key, int /*x*/, int /*y*/)
{
    handle_arrow_key(key, glutGetModifiers());
}

void handle_arrow_key(int key, int modifiers)
{
    const ArrowMessages* arrow = find_arrow(key);
    if (arrow != nullptr) {
        print_message(arrow->pressed);
        if (binding_modifiers(modifiers) == GLUT_ACTIVE_SHIFT) {
            apply_arrow_move(key);  // working = working x move: the scene's frame
            if (key == GLUT_KEY_UP || key == GLUT_KEY_DOWN) {
                print_view_translation();
            }
        } else {
            glGetFloatv(GL_MODELVIEW_MATRIX, scene.scratch_matrix);
            glLoadIdentity();
            apply_arrow_move(key);  // working = move x working: the eye's frame
            glMultMatrixf(scene.scratch_matrix);
            print_view_translation();
        }
    }
    glutPostRedisplay();
}

void on_arrow_key_up(int key, int /*x*/, int /*y*/)
{
    const ArrowMessages* arrow = find_arrow(key);
    if (arrow != nullptr) {
        print_message(arrow->released);
    }
    glutPostRedisplay();
}
