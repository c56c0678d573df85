// Deterministic noise: an integer hash with fixed seeds, smooth value noise built on it, and the
// sensor noise of each frame. No standard-library distribution is used, so the output is the
// same with every compiler and library.
#pragma once

#include <cstdint>

namespace scene {

// Uniform in [0, 1), a fixed function of the lattice point and the seed.
double unit(std::int32_t x, std::int32_t y, std::uint32_t seed);

// Smooth value noise in [0, 1): random values on the integer lattice, smoothstep between them.
double valuenoise(double x, double y, std::uint32_t seed);

// Three octaves of value noise, in [0, 1).
double fbm(double x, double y, std::uint32_t seed);

// Sensor noise of one pixel in one frame: the sum of two uniform steps of -2..2 grey levels.
int sensornoise(int column, int row, int frame);

// Stronger sensor noise: the sum of `draws` uniform levels from -span to span, each from its own
// hash of the pixel and the frame.
int strongnoise(int column, int row, int frame, int draws, int span);

}  // namespace scene
