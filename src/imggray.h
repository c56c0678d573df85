// The five built-in frames: 160 x 120 grey levels each, row-major from the top-left pixel, one
// level (0 to 255) per element. Each table is defined, generated, in a source file of its own.
#pragma once

#include <cstdint>

constexpr unsigned imggraycount = 160 * 120;

extern const std::uint32_t imggray21[imggraycount];
extern const std::uint32_t imggray22[imggraycount];
extern const std::uint32_t imggray23[imggraycount];
extern const std::uint32_t imggray24[imggraycount];
extern const std::uint32_t imggray25[imggraycount];
