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
