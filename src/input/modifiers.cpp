// Which modifier keys take part in choosing a binding.
#include "input.h"

#include <GL/freeglut.h>

int binding_modifiers(int modifiers)
{
    // freeglut also reports an active Num Lock (as GLUT_ACTIVE_SUPER); left
    // in, it would turn Shift+arrow into a plain arrow and disable dragging.
    return modifiers & (GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT);
}
