/*
 * Plain aggregates and the small arithmetic on them, passed and returned by value, with no checks
 * on their input. Vectors and rectangles start at zero, while a colour starts as opaque white.
 * Equality is member by member and exact, so results that differ only by float rounding compare as
 * unequal.
 */
#pragma once
// Small value types shared by the scene, layouts and styles.

namespace wordvane::platform {

struct Vec2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

struct Vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    friend bool operator==(const Vec4&, const Vec4&) = default;
};

// Colour channels from 0 to 1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace wordvane::platform

namespace wordvane::platform {

// An axis-aligned rectangle: (x, y) is its lower-left corner in a y-up frame.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 center() const { return {x + width / 2, y + height / 2}; }
    // All four edges count as inside, so touching rectangles share their border: x = 10 lies both
    // in a width of 10 from 0 and in one starting at 10. A negative width or height contains
    // nothing.
    bool Contains(Vec2 point) const
    {
        return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s)
{
    return {a.x * s, a.y * s};
}
inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

} // namespace wordvane::platform
