// Mouse handlers: a plain left drag turns the scene through the trackball; a
// Shift left drag zooms by narrowing the field of view.
#include "../scene/scene.h"
#include "input.h"

#include <GL/freeglut.h>
#include <algorithm>

namespace {

constexpr float MIN_ZOOM = 0.3f;
constexpr float MAX_ZOOM = 20.0f;

// A pointer coordinate in pixels mapped onto -1..1 across a window extent.
float normalize_pointer(int32_t position, int32_t extent)
{
    return static_cast<float>((2.0 * position - extent) / extent);
}

}  // namespace

void on_mouse_button(int button, int state, int x, int y)
{
    handle_mouse_button(button, state, x, y, glutGetModifiers());
}

void handle_mouse_button(int button, int state, int x, int y, int modifiers)
{
    if (button != GLUT_LEFT_BUTTON) {
        return;
    }
    const int mods = binding_modifiers(modifiers);
    if (mods == 0) {
        if (state == GLUT_DOWN) {
            glutSetCursor(GLUT_CURSOR_CYCLE);
            drag_rotation(scene.step_rotation, 0.0f, 0.0f, 0.0f, 0.0f);  // identity
            scene.is_rotating = true;
            scene.pointer_x = x;
            scene.pointer_y = y;
        } else if (state == GLUT_UP) {
            print_message("Bouton gauche rel\342ch\351\n");  // ISO-8859-1
            scene.is_rotating = false;
            if (scene.rotation_unshown) {
                // Part of the turn, or all of it in a quick flick, came after
                // the last frame drawn with the button down: show it now.
                apply_view_rotation();
                glutPostRedisplay();
            }
        }
    } else if (mods == GLUT_ACTIVE_SHIFT) {
        if (state == GLUT_DOWN) {
            print_message("Shift-Bouton gauche enfonc\351\n");
            glutSetCursor(GLUT_CURSOR_UP_DOWN);
            scene.is_zooming = true;
            scene.zoom_pointer_y = y;  // the zoom starts where the press was
        } else if (state == GLUT_UP) {
            print_message("Shift-Bouton gauche rel\342ch\351\n");
            scene.is_zooming = false;
        }
    }
}

void on_mouse_drag(int x, int y)
{
    // A zero extent (a window shrunk to nothing) counts as one pixel, so the
    // mapping below never divides by zero.
    const int32_t w = std::max<int32_t>(scene.window_width, 1);
    const int32_t h = scene.window_height;

    if (scene.is_zooming) {
        // Up grows the factor and down shrinks it, in proportion to the
        // distance moved over the window height.
        const double factor = static_cast<double>(scene.zoom_pointer_y - y) / h + 1.0;
        scene.zoom_factor = std::clamp(static_cast<float>(factor * scene.zoom_factor), MIN_ZOOM, MAX_ZOOM);
        scene.zoom_pointer_y = y;
        scene.pointer_x = x;
        scene.pointer_y = y;
        load_projection(scene.window_width, scene.window_height);
        glutPostRedisplay();
    } else if (scene.is_rotating) {
        const float x1 = normalize_pointer(scene.pointer_x, w);
        const float y1 = -normalize_pointer(scene.pointer_y, h);  // y up
        const float x2 = normalize_pointer(x, w);
        const float y2 = -normalize_pointer(y, h);
        drag_rotation(scene.step_rotation, x1, y1, x2, y2);
        scene.pointer_x = x;
        scene.pointer_y = y;
        compose_rotations(scene.step_rotation, scene.current_rotation, scene.current_rotation);
        scene.rotation_unshown = true;
        glutPostRedisplay();
    }
}
