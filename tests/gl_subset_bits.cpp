// Prints the bits of what the web build's matrix code and the trackball
// compute for a fixed set of call sequences, one result a line in hex,
// labelled "viewer" for what the viewer itself can compute and "other" for
// the rest. Built natively and with em++ (tests/gl_subset_wasm_bits.sh): the
// desktop's libm is glibc's, the WebAssembly build's is musl's, and sinf,
// cosf, sqrt or asin could round differently.
//
// The arguments come from a generator of our own, so both builds get the
// same ones, and at run time, so no compiler can fold a call to a constant.
#include "matrix_stack.h"
#include "trackball.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

uint32_t generator_state = 0x2545f491u;

// xorshift32: the same numbers on every platform.
uint32_t next()
{
    uint32_t x = generator_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    generator_state = x;
    return x;
}

// Uniform in [low, high), from 24 random bits.
float uniform(float low, float high)
{
    return low + (high - low) * static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

void print_bits(const char* label, const float* values, int count)
{
    std::printf("%s", label);
    for (int i = 0; i < count; i++) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        std::printf(" %08x", bits);
    }
    std::printf("\n");
}

// The turns the viewer makes with glRotatef: one degree either way about y
// (arrow keys) and five (object keys), applied many times over.
void viewer_turns()
{
    const float steps[] = {1.0f, -1.0f, 5.0f, -5.0f};
    for (const float degrees : steps) {
        tvgl::MatrixStack stack;
        for (int i = 0; i < 400; i++) {
            stack.rotate(degrees, 0.0f, 1.0f, 0.0f);
            print_bits("viewer turn", stack.top(), 16);
        }
    }
}

// Turns the viewer never makes: whole and half degrees over two turns either
// way, and random angles about random axes. Where musl's sinf or cosf rounds
// otherwise than glibc's, these differ in the last bit.
void other_turns()
{
    for (int half_degrees = -1440; half_degrees <= 1440; half_degrees++) {
        tvgl::MatrixStack stack;
        stack.rotate(0.5f * static_cast<float>(half_degrees), 0.0f, 1.0f, 0.0f);
        print_bits("other turn", stack.top(), 16);
    }
    for (int i = 0; i < 2000; i++) {
        tvgl::MatrixStack stack;
        // One statement each: the order of a call's arguments is the compiler's.
        const float degrees = uniform(-720.0f, 720.0f);
        const float x = uniform(-1.0f, 1.0f);
        const float y = uniform(-1.0f, 1.0f);
        const float z = uniform(-1.0f, 1.0f);
        stack.rotate(degrees, x, y, z);
        print_bits("other turn", stack.top(), 16);
    }
}

// Trackball drags as the viewer makes them, composed and turned into the
// matrices the modelview stack multiplies by, with the arrow keys' moves.
void drags()
{
    Quaternion current;
    drag_rotation(current, 0.0f, 0.0f, 0.0f, 0.0f);
    tvgl::MatrixStack stack;
    stack.translate(0.0f, -1.0f, -8.0f);
    for (int i = 0; i < 3000; i++) {
        Quaternion step;
        float ends[4];
        for (float& end : ends) {
            end = uniform(-1.2f, 1.2f);
        }
        drag_rotation(step, ends[0], ends[1], ends[2], ends[3]);
        compose_rotations(step, current, current);
        print_bits("viewer quaternion", current, 4);
        Matrix4 rotation;
        rotation_matrix_from_quaternion(rotation, current);
        stack.push();
        stack.multiply(rotation);
        stack.settle();
        const uint32_t key = next() % 4;
        stack.rotate(key == 0 ? -1.0f : key == 1 ? 1.0f : 5.0f, 0.0f, 1.0f, 0.0f);
        stack.translate(0.0f, 0.0f, key == 2 ? 1.0f : -1.0f);
        print_bits("viewer view", stack.top(), 16);
        stack.pop();
    }
}

// The projection at every zoom the viewer allows, and odd window shapes.
void projections()
{
    for (int i = 0; i < 1000; i++) {
        tvgl::MatrixStack stack;
        const float zoom = uniform(0.3f, 20.0f);
        const double width = 1 + next() % 2000;
        const double height = 1 + next() % 2000;
        const double aspect = width / height;
        tvgl::perspective(stack, 45.0 / zoom, aspect, 0.1f, 100.0);
        print_bits("viewer projection", stack.top(), 16);
    }
}

}  // namespace

int main()
{
    viewer_turns();
    drags();
    projections();
    other_turns();
    return 0;
}
