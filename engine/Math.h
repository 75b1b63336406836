// Value types of the engine: vectors, quaternions, colours, rectangles and 4×4 matrices.
// Plain aggregates with the usual operators; floats as the engine uses them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
  friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
  // Equality here and in the other types is exact, component by component, so results that differ
  // only by rounding compare unequal.
  friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit as in the engine
  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr Vector2 xy() const { return {x, y}; }
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order matters: swapping the arguments flips the sign. Cross of the x axis with the y axis
  // gives +z.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  Vector3 normalized() const {
    float m = magnitude();
    // A vector no longer than 0.00001 gives zero instead of a division by almost nothing, so
    // callers can get a result whose length is 0, not 1.
    return m > 1e-5f ? *this / m : Vector3{};
  }
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend constexpr bool operator==(Vector4 a, Vector4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // The product applies b first, then a: (a * b).Rotate(v) equals a.Rotate(b.Rotate(v)) for unit
  // quaternions, up to rounding.
  friend constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  friend constexpr bool operator==(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
  constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }  // for unit quaternions
  // Rotates a vector (unit quaternion).
  constexpr Vector3 Rotate(Vector3 v) const {
    // With u the vector part, this computes v + w·t + u × t, where t = 2(u × v), which avoids
    // building a matrix. A quarter turn around z has u = (0, 0, 0.707) and w = 0.707; for v = (1,
    // 0, 0), t is (0, 1.414, 0), v + w·t is (1, 1, 0) and u × t is (-1, 0, 0), giving (0, 1, 0).
    Vector3 u{x, y, z};
    Vector3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
    return v + t * w + Vector3{u.y * t.z - u.z * t.y, u.z * t.x - u.x * t.z, u.x * t.y - u.y * t.x};
  }
  // Degrees around z, then x, then y, as the engine applies Euler angles.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  // The inverse of Euler: degrees in [0, 360).
  Vector3 EulerAngles() const;
};

inline Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // Converts degrees to radians and halves them in one factor, since a quaternion holds the sine
  // and cosine of half the angle: 90 degrees becomes 0.785.
  constexpr float kHalf = 3.14159265358979f / 360.0f;
  float cx = std::cos(xDeg * kHalf), sx = std::sin(xDeg * kHalf);
  float cy = std::cos(yDeg * kHalf), sy = std::sin(yDeg * kHalf);
  float cz = std::cos(zDeg * kHalf), sz = std::sin(zDeg * kHalf);
  Quaternion qx{sx, 0, 0, cx}, qy{0, sy, 0, cy}, qz{0, 0, sz, cz};
  // The rightmost factor acts first, so this order is what makes z turn before x and x before y;
  // EulerAngles depends on it.
  return qy * qx * qz;
}

inline Vector3 Quaternion::EulerAngles() const {
  // q = qy · qx · qz: read the rotated axes back (the matrix of q, rows r, columns c).
  constexpr float kDeg = 180.0f / 3.14159265358979f;
  // For this rotation order the element equals minus the sine of the x angle. Euler(30, 0, 0) has
  // x = 0.259 and w = 0.966, so it is -0.5 and the arcsine below gives 30 degrees.
  float m12 = 2 * (y * z - w * x);  // row 1, column 2
  // Rounding can push the sine just past 1, where asin would return NaN.
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ax = std::asin(sx), ay, az;
  // Away from ±90 degrees on x, both atan2 calls get a sine and a cosine multiplied by the same
  // positive cos(x), which cancels. Within about 0.8 degrees of the pole that factor is too small
  // to rely on.
  if (std::fabs(sx) < 0.9999f) {
    ay = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
    az = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
  } else {  // gimbal lock: put the whole turn on y
    // At the pole, y and z turn about the same axis and only their combination can be recovered.
    // Euler(90, 50, 20) reads back as about (90, 30, 0), which is the same rotation.
    ay = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
    az = 0;
  }
  auto wrap = [](float deg) {
    float d = std::fmod(deg, 360.0f);
    // fmod keeps the sign of its input, so -30 becomes 330 here. The next line turns values just
    // under a full turn, such as 359.9998, into 0, so rounding noise around zero does not read as
    // 360.
    if (d < 0) d += 360;
    return d >= 359.9995f ? 0.0f : d;
  };
  return {wrap(ax * kDeg), wrap(ay * kDeg), wrap(az * kDeg)};
}

// The default is opaque black, unlike clear(), whose alpha is 0.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend constexpr bool operator==(Color p, Color q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  // The low edges are inside and the high edges outside, so a point on the border between two
  // adjoining rectangles belongs to one of them. A rectangle with zero or negative width or height
  // contains nothing.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  friend constexpr bool operator==(Rect a, Rect b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
};

// Column-major 4×4 matrix of affine transforms.
struct Matrix4x4 {
  // Starts as the identity. Row r, column c is at m[c * 4 + r], so the translation sits in m[12]
  // to m[14].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4x4 out;
    // The first three columns are the scaled axes after rotation, so a point is scaled first, then
    // rotated, then moved by t.
    Vector3 cx = r.Rotate({s.x, 0, 0}), cy = r.Rotate({0, s.y, 0}), cz = r.Rotate({0, 0, s.z});
    float v[16] = {cx.x, cx.y, cx.z, 0, cy.x, cy.y, cy.z, 0, cz.x, cz.y, cz.z, 0, t.x, t.y, t.z, 1};
    std::copy(v, v + 16, out.m);
    return out;
  }
  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        float sum = 0;
        // Row r of a times column c of b: the product applies b to a point first, then a, so a
        // parent's matrix goes on the left.
        for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + r] * b.m[c * 4 + k];
        out.m[c * 4 + r] = sum;
      }
    return out;
  }
  // The inverse of an affine matrix; false (and `out` untouched) when it is singular.
  bool InverseAffine(Matrix4x4& out) const {
    // The letters name the upper 3×3 part row by row (a, b, c is the first row), while the storage
    // runs by columns. A, B and C are the cofactors of that first row and also give the
    // determinant.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    float A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // Written as a negated comparison so that a NaN determinant is rejected too.
    if (!(std::fabs(det) > 1e-20f)) return false;
    float k = 1 / det;
    float r[9] = {A * k, (c * h - b * i) * k, (b * f - c * e) * k, B * k, (a * i - c * g) * k,
                  (c * d - a * f) * k, C * k, (b * g - a * h) * k, (a * e - b * d) * k};  // rows
    float tx = m[12], ty = m[13], tz = m[14];
    // Lays the inverse rows out by columns and sets the translation to minus the inverse 3×3 part
    // times the old one. For scale 2 and translation (4, 0, 0), the diagonal becomes 0.5 and the x
    // translation -2, so 6 maps back to 1. Everything is read before the copy, so `out` may be
    // this same matrix.
    float v[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0,
                   -(r[0] * tx + r[1] * ty + r[2] * tz), -(r[3] * tx + r[4] * ty + r[5] * tz),
                   -(r[6] * tx + r[7] * ty + r[8] * tz), 1};
    std::copy(v, v + 16, out.m);
    return true;
  }
  // Takes the point's fourth component as 1, so translation applies; the bottom row is ignored and
  // nothing is divided by w.
  Vector3 MultiplyPoint(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
};

// The engine's text forms, e.g. "(900.0, 1600.0)": one decimal place.
inline std::string ToString(Vector2 v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y));
  return buf;
}
inline std::string ToString(Vector3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}

}  // namespace engine
