// Home of the program-wide state.
//
// Rule: `scene` is the program's only mutable state besides OpenGL's own and
// the trackball's composition counter. Any other mutable global is a bug.
#include "scene.h"

SceneState scene;
