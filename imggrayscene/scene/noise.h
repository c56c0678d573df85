// Deterministic noise: an integer hash with fixed seeds, smooth value noise built on it, and the
// sensor noise of each frame. No standard-library distribution is used, so the output is the
// same with every compiler and library.
#pragma once

#include <array>
#include <cstdint>

namespace scene {

// Uniform in [0, 1), a fixed function of the lattice point and the seed.
double unit(std::int32_t x, std::int32_t y, std::uint32_t seed);

// The values at the corners of the lattice cell at (x, y): at (x, y), (x + 1, y), (x, y + 1)
// and (x + 1, y + 1). A plain array: the noise reads them at every sample, and an unoptimised
// build (which the renders' determinism is checked with) calls std::array's operator[] each time.
using CellCorners = double[4];
void cornersof(std::int32_t x, std::int32_t y, std::uint32_t seed, CellCorners& out);

// Smooth value noise in [0, 1): random values on the integer lattice, smoothstep between them.
double valuenoise(double x, double y, std::uint32_t seed);

// Three octaves of value noise, in [0, 1).
double fbm(double x, double y, std::uint32_t seed);

// Value noise along one line of constant y: valuenoise(x, y, seed) at any x, to the last bit,
// with the line's share of the work (its row of lattice cells, the smoothstep along y) done once
// and the corners of the last cell asked kept. A picture's samples of one row lie on one line.
class NoiseLine {
 public:
  NoiseLine(double y, std::uint32_t seed);
  double at(double x);

 private:
  std::int32_t row_ = 0;
  double sy_ = 0.0;
  std::uint32_t seed_;
  bool known_ = false;
  std::int32_t column_ = 0;
  CellCorners corners_{};
};

// fbm along one line of constant y: fbm(x, y, seed) at any x, to the last bit; its first octave
// alone is valuenoise(x, y, seed).
class FbmLine {
 public:
  FbmLine(double y, std::uint32_t seed);
  double at(double x);
  double firstoctave(double x) { return octaves_[0].at(x); }

 private:
  std::array<NoiseLine, 3> octaves_;
};

// Sensor noise of one pixel in one frame: the sum of two uniform steps of -2..2 grey levels.
int sensornoise(int column, int row, int frame);

// A street camera's sensor noise of one pixel in one frame, in grey levels: about a Gaussian's
// (the sum of four uniform draws, within 3.5 deviations) of deviation 1, to be scaled by the
// light the pixel gathers.
double sensordraw(int column, int row, int frame);

// Stronger sensor noise: the sum of `draws` uniform levels from -span to span, each from its own
// hash of the pixel and the frame.
int strongnoise(int column, int row, int frame, int draws, int span);

}  // namespace scene
