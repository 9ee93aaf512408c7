// Matrix stacks and matrix arithmetic of the web build's GL subset: the same
// float operations, in the same order, as Mesa's matrix code, with its flag
// bookkeeping, so that every matrix comes out bit for bit as on the desktop.
#include "matrix_stack.h"

#include <cmath>
#include <cstring>

namespace tvgl {

namespace {

constexpr double PI = 3.14159265358979323846;  // the double value of M_PI

// What is known about a matrix (Mesa's MAT_FLAG_* and MAT_DIRTY_* bits).
constexpr uint32_t FLAG_GENERAL = 0x1;
constexpr uint32_t FLAG_ROTATION = 0x2;
constexpr uint32_t FLAG_TRANSLATION = 0x4;
constexpr uint32_t FLAG_UNIFORM_SCALE = 0x8;
constexpr uint32_t FLAG_GENERAL_SCALE = 0x10;
constexpr uint32_t FLAG_GENERAL_3D = 0x20;
constexpr uint32_t FLAG_PERSPECTIVE = 0x40;
constexpr uint32_t FLAG_SINGULAR = 0x80;
constexpr uint32_t DIRTY_TYPE = 0x100;
constexpr uint32_t DIRTY_FLAGS = 0x200;
constexpr uint32_t DIRTY_INVERSE = 0x400;

constexpr uint32_t FLAGS_ANGLE_PRESERVING = FLAG_ROTATION | FLAG_TRANSLATION | FLAG_UNIFORM_SCALE;
constexpr uint32_t FLAGS_GEOMETRY = FLAG_GENERAL | FLAG_ROTATION | FLAG_TRANSLATION | FLAG_UNIFORM_SCALE |
                                    FLAG_GENERAL_SCALE | FLAG_GENERAL_3D | FLAG_PERSPECTIVE | FLAG_SINGULAR;
// Affine without perspective: rotations, translations, scales, shears.
constexpr uint32_t FLAGS_3D =
    FLAG_ROTATION | FLAG_TRANSLATION | FLAG_UNIFORM_SCALE | FLAG_GENERAL_SCALE | FLAG_GENERAL_3D;
constexpr uint32_t DIRTY = DIRTY_TYPE | DIRTY_FLAGS | DIRTY_INVERSE;

// The kind of matrix, which chooses how its inverse is computed.
enum MatrixType {
    TYPE_GENERAL,
    TYPE_IDENTITY,
    TYPE_3D_NO_ROT,
    TYPE_PERSPECTIVE,
    TYPE_2D,
    TYPE_2D_NO_ROT,
    TYPE_3D,
};

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// True when the matrix has no geometry flags besides those in allowed.
bool only_flags(const TrackedMatrix& mat, uint32_t allowed)
{
    return (FLAGS_GEOMETRY & ~allowed & mat.flags) == 0;
}

float at(const float* m, int row, int col)
{
    return m[col * 4 + row];
}

// product = a x b, all 4 x 4; product may be a.
void multiply_4x4(float* product, const float* a, const float* b)
{
    for (int i = 0; i < 4; i++) {
        const float ai0 = a[i];
        const float ai1 = a[4 + i];
        const float ai2 = a[8 + i];
        const float ai3 = a[12 + i];
        product[i] = ai0 * b[0] + ai1 * b[1] + ai2 * b[2] + ai3 * b[3];
        product[4 + i] = ai0 * b[4] + ai1 * b[5] + ai2 * b[6] + ai3 * b[7];
        product[8 + i] = ai0 * b[8] + ai1 * b[9] + ai2 * b[10] + ai3 * b[11];
        product[12 + i] = ai0 * b[12] + ai1 * b[13] + ai2 * b[14] + ai3 * b[15];
    }
}

// product = a x b for affine matrices: the bottom rows are taken to be
// 0 0 0 1, so their terms are left out; product may be a.
void multiply_3x4(float* product, const float* a, const float* b)
{
    for (int i = 0; i < 3; i++) {
        const float ai0 = a[i];
        const float ai1 = a[4 + i];
        const float ai2 = a[8 + i];
        const float ai3 = a[12 + i];
        product[i] = ai0 * b[0] + ai1 * b[1] + ai2 * b[2];
        product[4 + i] = ai0 * b[4] + ai1 * b[5] + ai2 * b[6];
        product[8 + i] = ai0 * b[8] + ai1 * b[9] + ai2 * b[10];
        product[12 + i] = ai0 * b[12] + ai1 * b[13] + ai2 * b[14] + ai3;
    }
    product[3] = 0;
    product[7] = 0;
    product[11] = 0;
    product[15] = 1;
}

// Multiplication by a matrix whose kind the caller knows (a rotation, a
// frustum): the affine product while both are known to be affine.
void multiply_known(TrackedMatrix& mat, const float* m, uint32_t flags)
{
    mat.flags |= flags | DIRTY_TYPE | DIRTY_INVERSE;
    if (only_flags(mat, FLAGS_3D)) {
        multiply_3x4(mat.m, mat.m, m);
    } else {
        multiply_4x4(mat.m, mat.m, m);
    }
}

float dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

float dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float square(float x)
{
    return x * x;
}

// Bits of the mask built from a matrix's values: element i is zero, or one.
constexpr uint32_t zero(int i)
{
    return 1u << i;
}
constexpr uint32_t one(int i)
{
    return 1u << (i + 16);
}

constexpr uint32_t MASK_NO_TRX = zero(12) | zero(13) | zero(14);
constexpr uint32_t MASK_NO_2D_SCALE = one(0) | one(5);
constexpr uint32_t MASK_IDENTITY = one(0) | zero(4) | zero(8) | zero(12) | zero(1) | one(5) | zero(9) | zero(13) |
                                   zero(2) | zero(6) | one(10) | zero(14) | zero(3) | zero(7) | zero(11) | one(15);
constexpr uint32_t MASK_2D_NO_ROT = zero(4) | zero(8) | zero(1) | zero(9) | zero(2) | zero(6) | one(10) | zero(14) |
                                    zero(3) | zero(7) | zero(11) | one(15);
constexpr uint32_t MASK_2D =
    zero(8) | zero(9) | zero(2) | zero(6) | one(10) | zero(14) | zero(3) | zero(7) | zero(11) | one(15);
constexpr uint32_t MASK_3D_NO_ROT =
    zero(4) | zero(8) | zero(1) | zero(9) | zero(2) | zero(6) | zero(3) | zero(7) | zero(11) | one(15);
constexpr uint32_t MASK_3D = zero(3) | zero(7) | zero(11) | one(15);
constexpr uint32_t MASK_PERSPECTIVE =
    zero(4) | zero(12) | zero(1) | zero(13) | zero(2) | zero(6) | zero(3) | zero(7) | zero(15);

// Works out the flags and the type again from the values alone.
void analyse_from_scratch(TrackedMatrix& mat)
{
    const float* m = mat.m;
    uint32_t mask = 0;
    for (int i = 0; i < 16; i++) {
        if (m[i] == 0.0f) {
            mask |= zero(i);
        }
    }
    if (m[0] == 1.0f) {
        mask |= one(0);
    }
    if (m[5] == 1.0f) {
        mask |= one(5);
    }
    if (m[10] == 1.0f) {
        mask |= one(10);
    }
    if (m[15] == 1.0f) {
        mask |= one(15);
    }

    mat.flags &= ~FLAGS_GEOMETRY;
    if ((mask & MASK_NO_TRX) != MASK_NO_TRX) {
        mat.flags |= FLAG_TRANSLATION;
    }

    const float tiny = square(1e-6f);
    if (mask == MASK_IDENTITY) {
        mat.type = TYPE_IDENTITY;
    } else if ((mask & MASK_2D_NO_ROT) == MASK_2D_NO_ROT) {
        mat.type = TYPE_2D_NO_ROT;
        if ((mask & MASK_NO_2D_SCALE) != MASK_NO_2D_SCALE) {
            mat.flags |= FLAG_GENERAL_SCALE;
        }
    } else if ((mask & MASK_2D) == MASK_2D) {
        const float mm = dot2(m, m);
        const float m4m4 = dot2(m + 4, m + 4);
        const float mm4 = dot2(m, m + 4);
        mat.type = TYPE_2D;
        if (square(mm - 1) > tiny || square(m4m4 - 1) > tiny) {
            mat.flags |= FLAG_GENERAL_SCALE;
        }
        mat.flags |= square(mm4) > tiny ? FLAG_GENERAL_3D : FLAG_ROTATION;
    } else if ((mask & MASK_3D_NO_ROT) == MASK_3D_NO_ROT) {
        mat.type = TYPE_3D_NO_ROT;
        if (square(m[0] - m[5]) < tiny && square(m[0] - m[10]) < tiny) {
            if (square(m[0] - 1.0f) > tiny) {
                mat.flags |= FLAG_UNIFORM_SCALE;
            }
        } else {
            mat.flags |= FLAG_GENERAL_SCALE;
        }
    } else if ((mask & MASK_3D) == MASK_3D) {
        const float c1 = dot3(m, m);
        const float c2 = dot3(m + 4, m + 4);
        const float c3 = dot3(m + 8, m + 8);
        const float d1 = dot3(m, m + 4);
        mat.type = TYPE_3D;
        if (square(c1 - c2) < tiny && square(c1 - c3) < tiny) {
            if (square(c1 - 1.0f) > tiny) {
                mat.flags |= FLAG_UNIFORM_SCALE;
            }
        } else {
            mat.flags |= FLAG_GENERAL_SCALE;
        }
        if (square(d1) < tiny) {
            // The third axis against the cross product of the first two.
            float cp[3] = {m[1] * m[6] - m[2] * m[5], m[2] * m[4] - m[0] * m[6], m[0] * m[5] - m[1] * m[4]};
            cp[0] = cp[0] - m[8];
            cp[1] = cp[1] - m[9];
            cp[2] = cp[2] - m[10];
            mat.flags |= dot3(cp, cp) < tiny ? FLAG_ROTATION : FLAG_GENERAL_3D;
        } else {
            mat.flags |= FLAG_GENERAL_3D;  // shear
        }
    } else if ((mask & MASK_PERSPECTIVE) == MASK_PERSPECTIVE && m[11] == -1.0f) {
        mat.type = TYPE_PERSPECTIVE;
        mat.flags |= FLAG_GENERAL;
    } else {
        mat.type = TYPE_GENERAL;
        mat.flags |= FLAG_GENERAL;
    }
}

// Works out the type from flags that are still up to date.
void analyse_from_flags(TrackedMatrix& mat)
{
    const float* m = mat.m;
    if (only_flags(mat, 0)) {
        mat.type = TYPE_IDENTITY;
    } else if (only_flags(mat, FLAG_TRANSLATION | FLAG_UNIFORM_SCALE | FLAG_GENERAL_SCALE)) {
        mat.type = (m[10] == 1.0f && m[14] == 0.0f) ? TYPE_2D_NO_ROT : TYPE_3D_NO_ROT;
    } else if (only_flags(mat, FLAGS_3D)) {
        const bool flat =
            m[8] == 0.0f && m[9] == 0.0f && m[2] == 0.0f && m[6] == 0.0f && m[10] == 1.0f && m[14] == 0.0f;
        mat.type = flat ? TYPE_2D : TYPE_3D;
    } else if (m[4] == 0.0f && m[12] == 0.0f && m[1] == 0.0f && m[13] == 0.0f && m[2] == 0.0f && m[6] == 0.0f &&
               m[3] == 0.0f && m[7] == 0.0f && m[11] == -1.0f && m[15] == 0.0f) {
        mat.type = TYPE_PERSPECTIVE;
    } else {
        mat.type = TYPE_GENERAL;
    }
}

// Whether Mesa's elimination with partial pivoting inverts m: it gives up
// on an exactly zero pivot.
bool general_invertible(const float* m)
{
    float rows[4][4];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            rows[r][c] = at(m, r, c);
        }
    }
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];
    auto swap = [](float*& a, float*& b) {
        float* t = a;
        a = b;
        b = t;
    };

    if (std::fabs(r3[0]) > std::fabs(r2[0])) {
        swap(r3, r2);
    }
    if (std::fabs(r2[0]) > std::fabs(r1[0])) {
        swap(r2, r1);
    }
    if (std::fabs(r1[0]) > std::fabs(r0[0])) {
        swap(r1, r0);
    }
    if (r0[0] == 0.0f) {
        return false;
    }
    const float m1 = r1[0] / r0[0];
    const float m2 = r2[0] / r0[0];
    const float m3 = r3[0] / r0[0];
    for (int c = 1; c < 4; c++) {
        const float s = r0[c];
        r1[c] -= m1 * s;
        r2[c] -= m2 * s;
        r3[c] -= m3 * s;
    }

    if (std::fabs(r3[1]) > std::fabs(r2[1])) {
        swap(r3, r2);
    }
    if (std::fabs(r2[1]) > std::fabs(r1[1])) {
        swap(r2, r1);
    }
    if (r1[1] == 0.0f) {
        return false;
    }
    const float n2 = r2[1] / r1[1];
    const float n3 = r3[1] / r1[1];
    r2[2] -= n2 * r1[2];
    r3[2] -= n3 * r1[2];
    r2[3] -= n2 * r1[3];
    r3[3] -= n3 * r1[3];

    if (std::fabs(r3[2]) > std::fabs(r2[2])) {
        swap(r3, r2);
    }
    if (r2[2] == 0.0f) {
        return false;
    }
    const float p3 = r3[2] / r2[2];
    r3[3] -= p3 * r2[3];
    return r3[3] != 0.0f;
}

// Whether the affine inverse of a 3D matrix exists: the determinant of the
// upper left 3 x 3, summed the way Mesa sums it.
bool general_3d_invertible(const float* m)
{
    float pos = 0.0f;
    float neg = 0.0f;
    const float terms[6] = {
        at(m, 0, 0) * at(m, 1, 1) * at(m, 2, 2),  at(m, 1, 0) * at(m, 2, 1) * at(m, 0, 2),
        at(m, 2, 0) * at(m, 0, 1) * at(m, 1, 2),  -at(m, 2, 0) * at(m, 1, 1) * at(m, 0, 2),
        -at(m, 1, 0) * at(m, 0, 1) * at(m, 2, 2), -at(m, 0, 0) * at(m, 2, 1) * at(m, 1, 2),
    };
    for (const float t : terms) {
        if (t >= 0.0f) {
            pos += t;
        } else {
            neg += t;
        }
    }
    return std::fabs(pos + neg) >= 1e-25f;
}

// Whether Mesa finds an inverse for the matrix, by the method its type picks.
bool invertible(const TrackedMatrix& mat)
{
    const float* m = mat.m;
    switch (mat.type) {
    case TYPE_IDENTITY:
        return true;
    case TYPE_3D_NO_ROT:
        return !(at(m, 0, 0) == 0 || at(m, 1, 1) == 0 || at(m, 2, 2) == 0);
    case TYPE_2D_NO_ROT:
        return !(at(m, 0, 0) == 0 || at(m, 1, 1) == 0);
    case TYPE_2D:
    case TYPE_3D:
        if (!only_flags(mat, FLAGS_ANGLE_PRESERVING)) {
            return general_3d_invertible(m);
        }
        if ((mat.flags & FLAG_UNIFORM_SCALE) != 0) {
            return at(m, 0, 0) * at(m, 0, 0) + at(m, 0, 1) * at(m, 0, 1) + at(m, 0, 2) * at(m, 0, 2) != 0.0f;
        }
        return true;  // a rotation or a translation
    default:
        return general_invertible(m);
    }
}

// Brings the flags and the type up to date after changes.
void analyse(TrackedMatrix& mat)
{
    if ((mat.flags & DIRTY_TYPE) != 0) {
        if ((mat.flags & DIRTY_FLAGS) != 0) {
            analyse_from_scratch(mat);
        } else {
            analyse_from_flags(mat);
        }
    }
    if ((mat.flags & DIRTY_INVERSE) != 0) {
        if (invertible(mat)) {
            mat.flags &= ~FLAG_SINGULAR;
        } else {
            mat.flags |= FLAG_SINGULAR;
        }
        mat.flags &= ~DIRTY_INVERSE;
    }
    mat.flags &= ~(DIRTY_FLAGS | DIRTY_TYPE);
}

// Equal bit for bit, as GL compares matrices (memcmp): -0 and 0 differ.
bool same_bits(const float* a, const float* b)
{
    for (int i = 0; i < 16; i++) {
        uint32_t x = 0;
        uint32_t y = 0;
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        if (x != y) {
            return false;
        }
    }
    return true;
}

TrackedMatrix identity_entry()
{
    TrackedMatrix mat{};
    std::memcpy(mat.m, IDENTITY, sizeof IDENTITY);
    mat.flags = 0;
    mat.type = TYPE_IDENTITY;
    return mat;
}

}  // namespace

MatrixStack::MatrixStack()
{
    entries_.reserve(MAX_DEPTH);
    entries_.push_back(identity_entry());
}

bool MatrixStack::push()
{
    if (depth() >= MAX_DEPTH) {
        return false;
    }
    TrackedMatrix& from = entries_.back();
    if ((from.flags & DIRTY) != 0) {
        analyse(from);
    }
    const TrackedMatrix copy = from;
    entries_.push_back(copy);
    return true;
}

bool MatrixStack::pop()
{
    if (depth() == 1) {
        return false;
    }
    entries_.pop_back();
    return true;
}

void MatrixStack::load_identity()
{
    TrackedMatrix& mat = entries_.back();
    std::memcpy(mat.m, IDENTITY, sizeof IDENTITY);
    mat.type = TYPE_IDENTITY;
    // The geometry flags stay as they were.
    mat.flags &= ~(DIRTY_FLAGS | DIRTY_TYPE | DIRTY_INVERSE);
}

void MatrixStack::load(const float m[16])
{
    TrackedMatrix& mat = entries_.back();
    if (same_bits(m, mat.m)) {
        return;  // the same bits: GL leaves the flags alone too
    }
    std::memcpy(mat.m, m, sizeof mat.m);
    mat.flags = FLAG_GENERAL | DIRTY;
}

void MatrixStack::multiply(const float m[16])
{
    if (same_bits(m, IDENTITY)) {
        return;  // skipped outright, flags included
    }
    TrackedMatrix& mat = entries_.back();
    mat.flags |= FLAG_GENERAL | DIRTY;
    multiply_4x4(mat.m, mat.m, m);
}

void MatrixStack::multiply(const double m[16])
{
    float f[16];
    for (int i = 0; i < 16; i++) {
        f[i] = static_cast<float>(m[i]);
    }
    multiply(f);
}

void MatrixStack::translate(float x, float y, float z)
{
    TrackedMatrix& mat = entries_.back();
    float* m = mat.m;
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
    mat.flags |= FLAG_TRANSLATION | DIRTY_TYPE | DIRTY_INVERSE;
}

void MatrixStack::rotate(float degrees, float x, float y, float z)
{
    if (degrees == 0.0f) {
        return;
    }
    // The angle goes to radians in double, then to float for sinf and cosf.
    const float s = sinf(static_cast<float>(degrees * PI / 180.0));
    const float c = cosf(static_cast<float>(degrees * PI / 180.0));
    float r[16];
    std::memcpy(r, IDENTITY, sizeof IDENTITY);
    auto e = [&r](int row, int col) -> float& { return r[col * 4 + row]; };

    // Rotations about a coordinate axis are written out exactly.
    bool axis_aligned = false;
    if (x == 0.0f) {
        if (y == 0.0f) {
            if (z != 0.0f) {
                axis_aligned = true;
                e(0, 0) = c;
                e(1, 1) = c;
                e(0, 1) = z < 0.0f ? s : -s;
                e(1, 0) = z < 0.0f ? -s : s;
            }
        } else if (z == 0.0f) {
            axis_aligned = true;
            e(0, 0) = c;
            e(2, 2) = c;
            e(0, 2) = y < 0.0f ? -s : s;
            e(2, 0) = y < 0.0f ? s : -s;
        }
    } else if (y == 0.0f && z == 0.0f) {
        axis_aligned = true;
        e(1, 1) = c;
        e(2, 2) = c;
        e(1, 2) = x < 0.0f ? s : -s;
        e(2, 1) = x < 0.0f ? -s : s;
    }

    if (!axis_aligned) {
        const float mag = sqrtf(x * x + y * y + z * z);
        if (mag <= 1.0e-4f) {
            return;  // no axis: the matrix stays as it is
        }
        x /= mag;
        y /= mag;
        z /= mag;
        const float xx = x * x;
        const float yy = y * y;
        const float zz = z * z;
        const float xy = x * y;
        const float yz = y * z;
        const float zx = z * x;
        const float xs = x * s;
        const float ys = y * s;
        const float zs = z * s;
        const float one_c = 1.0f - c;
        e(0, 0) = (one_c * xx) + c;
        e(0, 1) = (one_c * xy) - zs;
        e(0, 2) = (one_c * zx) + ys;
        e(1, 0) = (one_c * xy) + zs;
        e(1, 1) = (one_c * yy) + c;
        e(1, 2) = (one_c * yz) - xs;
        e(2, 0) = (one_c * zx) - ys;
        e(2, 1) = (one_c * yz) + xs;
        e(2, 2) = (one_c * zz) + c;
    }
    multiply_known(entries_.back(), r, FLAG_ROTATION);
}

void MatrixStack::settle()
{
    analyse(entries_.back());
}

void perspective(MatrixStack& stack, double fovy, double aspect, double z_near, double z_far)
{
    const double radians = fovy / 2 * PI / 180;
    const double delta_z = z_far - z_near;
    const double sine = std::sin(radians);
    if (delta_z == 0 || sine == 0 || aspect == 0) {
        return;  // nothing sensible to multiply by
    }
    const double cotangent = std::cos(radians) / sine;
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(z_far + z_near) / delta_z;
    m[11] = -1;
    m[14] = -2 * z_near * z_far / delta_z;
    m[15] = 0;
    stack.multiply(m);
}

}  // namespace tvgl
