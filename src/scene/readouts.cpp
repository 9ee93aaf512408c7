// Console readouts of the modelview matrix: the dump of all sixteen
// elements and the translation line the arrow keys print. Each is flushed
// at once.
#include "scene.h"

#include <cstdio>

void print_matrix(const Matrix4 m)
{
    // One OpenGL column per line; the last line carries the translation.
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            const int k = 4 * i + j;
            std::printf("%g(%d)\t\t", m[k], k);
        }
        std::printf("\n");
    }
    std::printf("\n");
    std::fflush(stdout);
}

void print_modelview()
{
    glGetFloatv(GL_MODELVIEW_MATRIX, scene.scratch_matrix);
    print_matrix(scene.scratch_matrix);
}

void read_view_translation(float& x, float& y, float& z)
{
    glGetFloatv(GL_MODELVIEW_MATRIX, scene.scratch_matrix);
    x = scene.scratch_matrix[12];
    y = scene.scratch_matrix[13];
    z = scene.scratch_matrix[14];
}

void print_view_translation()
{
    float x;
    float y;
    float z;
    read_view_translation(x, y, z);
    std::printf("x = %g, y = %g, z = %g\n", x, y, z);
    std::fflush(stdout);
}
