// Matrix stacks of the web build's GL subset, in plain C++ with no GL or
// browser dependency, so that the same code is compiled for the web and
// natively, where a test holds it against real Mesa.
//
// The console dumps print the modelview matrix with %g, so the matrices must
// equal Mesa's bit for bit, signed zeros included. That means doing the same
// float operations in the same order as Mesa, and also keeping what Mesa
// knows about each matrix (its flags): whether a rotation multiplies with the
// full 4x4 product or with the 3x4 affine one depends on them, and the two
// differ in the sign of zero results. Mesa works the flags out again from
// the values when a matrix is pushed and when the modelview matrix is drawn
// with (settle()).
#ifndef TRANSFORM_VIEWER_WEB_GL_MATRIX_STACK_H
#define TRANSFORM_VIEWER_WEB_GL_MATRIX_STACK_H

#include <cstdint>
#include <vector>

namespace tvgl {

// A stack entry: column-major values (element 4 * column + row) and what is
// known about them.
struct TrackedMatrix {
    float m[16];
    uint32_t flags;
    int type;
};

class MatrixStack {
  public:
    // Stack depths as Mesa sets them for both matrix modes.
    static constexpr int MAX_DEPTH = 32;

    MatrixStack();

    const float* top() const { return entries_.back().m; }
    int depth() const { return static_cast<int>(entries_.size()); }  // 1 when nothing is pushed

    // push() on a full stack and pop() on a single entry change nothing and
    // return false, as GL does (with an error GL would report).
    bool push();
    bool pop();

    void load_identity();
    void load(const float m[16]);
    void multiply(const float m[16]);   // top = top x m
    void multiply(const double m[16]);  // converted to float first
    void translate(float x, float y, float z);
    void rotate(float degrees, float x, float y, float z);

    // What drawing does to the matrix it draws with: brings its flags up to
    // date from its values.
    void settle();

  private:
    std::vector<TrackedMatrix> entries_;
};

// The projection of gluPerspective (field of view in degrees, computed in
// double), multiplied onto the stack's top.
void perspective(MatrixStack& stack, double fovy, double aspect, double z_near, double z_far);

}  // namespace tvgl

#endif
