#pragma once
// What the slice viewer leaves for the project in a grid's "temp" folder, made for tests.

#include <cstdio>
#include <string>

namespace ProjectTest {

/// The six values of "bounds.txt" as the slice viewer writes them.
inline std::string Bounds(double left, double top, double right, double bottom, int count, double step) {
    char text[256];
    std::snprintf(text, sizeof text, "%.3f\r\n%.3f\r\n%.3f\r\n%.3f\r\n%d\r\n%.3f", left, top, right, bottom,
                  count, step);
    return text;
}

/// A 1 x 1 PNG, the kind of data the slice viewer writes under its ".jpg" names.
inline const std::string kPng(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
    "c\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae\x42\x60\x82",
    69);

}  // namespace ProjectTest
