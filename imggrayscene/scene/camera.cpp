#include "scene/camera.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <numeric>
#include <utility>

namespace scene {

namespace {

// A polynomial in r2 by Horner's rule, its coefficients from the highest power down.
template <std::size_t count>
double horner(const std::array<double, count>& coefficients, double r2) {
  return std::accumulate(coefficients.begin() + 1, coefficients.end(), coefficients.front(),
                         [r2](double sum, double coefficient) { return coefficient + sum * r2; });
}

// sin and cos of r in [-pi/4, pi/4], by their Taylor series to the terms below 1e-19: 1/17!
// down to 1/3!, and 1/18! down to 1/2!.
double sinnear(double r) {
  const double r2 = r * r;
  return r + r * r2 *
                 horner(std::array{1.0 / 355687428096000.0, -1.0 / 1307674368000.0,
                                   1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
                                   -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0},
                        r2);
}

double cosnear(double r) {
  const double r2 = r * r;
  return 1.0 - r2 * horner(std::array{1.0 / 6402373705728000.0, -1.0 / 20922789888000.0,
                                      1.0 / 87178291200.0, -1.0 / 479001600.0, 1.0 / 3628800.0,
                                      -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 1.0 / 2.0},
                           r2);
}

// atan t for t in [0, 1]: the angle halved twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2))),
// sqrt rounding alike everywhere) to at most tan(pi/16), then its series to the term in t^25.
double atanunit(double t) {
  for (int halving = 0; halving < 2; ++halving) {
    t = t / (1.0 + std::sqrt(1.0 + t * t));
  }
  const double t2 = t * t;
  const double series = t + t * t2 *
                                horner(std::array{1.0 / 25.0, -1.0 / 23.0, 1.0 / 21.0, -1.0 / 19.0,
                                                  1.0 / 17.0, -1.0 / 15.0, 1.0 / 13.0, -1.0 / 11.0,
                                                  1.0 / 9.0, -1.0 / 7.0, 1.0 / 5.0, -1.0 / 3.0},
                                       t2);
  return 4.0 * series;
}

// The angle as a quarter turn k (0 to 3) plus r in [-pi/4, pi/4]: pi/2 in two parts (the
// first exact in 33 bits), so that k pi/2 is taken off without rounding for k below 2^20.
std::pair<int, double> quarters(double angle) {
  constexpr double twooverpi = 6.36619772367581382433e-01;
  constexpr double halfpihigh = 1.57079632673412561417e+00;
  constexpr double halfpilow = 6.07710050650619224932e-11;
  const double k = std::floor(angle * twooverpi + 0.5);
  const double r = (angle - k * halfpihigh) - k * halfpilow;
  const auto quarter = static_cast<long long>(k) % 4;
  return {static_cast<int>(quarter < 0 ? quarter + 4 : quarter), r};
}

}  // namespace

double steadysin(double angle) {
  const auto [quarter, r] = quarters(angle);
  const std::array<double, 4> values{sinnear(r), cosnear(r), -sinnear(r), -cosnear(r)};
  return values[static_cast<std::size_t>(quarter)];
}

double steadycos(double angle) {
  const auto [quarter, r] = quarters(angle);
  const std::array<double, 4> values{cosnear(r), -sinnear(r), -cosnear(r), sinnear(r)};
  return values[static_cast<std::size_t>(quarter)];
}

double steadyatan2(double y, double x) {
  constexpr double pi = std::numbers::pi;
  const double across = std::fabs(x);
  const double up = std::fabs(y);
  if (up == 0.0 && across == 0.0) {
    // As atan2: the signed zero, or a half turn from the left.
    return std::signbit(x) ? std::copysign(pi, y) : y;
  }
  double angle = up <= across ? atanunit(up / across) : pi / 2.0 - atanunit(across / up);
  angle = std::signbit(x) ? pi - angle : angle;
  return std::copysign(angle, y);
}

double wrapped(double angle) {
  constexpr double turn = 2.0 * std::numbers::pi;
  return angle - turn * std::floor((angle + std::numbers::pi) / turn);
}

Intrinsics intrinsicsfor(double horizontalview, const PictureSize& size) {
  const double half = horizontalview / 2.0;
  const double focal = size.width / 2.0 * steadycos(half) / steadysin(half);
  return {focal, focal, size.width / 2.0, size.height / 2.0};
}

Camera::Camera(const CameraPose& pose, const Intrinsics& intrinsics)
    : pose_(pose), intrinsics_(intrinsics) {
  const double ch = steadycos(pose.heading);
  const double sh = steadysin(pose.heading);
  const double ct = steadycos(pose.tilt);
  const double st = steadysin(pose.tilt);
  const double cr = steadycos(pose.roll);
  const double sr = steadysin(pose.roll);
  forward_ = {ct * ch, ct * sh, -st};
  levelright_ = {sh, -ch, 0.0};
  levelforward_ = {ch, sh, 0.0};
  // Unrolled: right of the heading, and down the picture (forward x right).
  const Vector3 right = levelright_;
  const Vector3 down{-st * ch, -st * sh, -ct};
  // The camera turned clockwise, seen from behind it, about its axis.
  right_ = plus(times(right, cr), times(down, sr));
  down_ = minus(times(down, cr), times(right, sr));
}

Vector3 Camera::tolevel(const Vector3& world) const {
  const Vector3 offset = minus(world, pose_.position);
  return {dot(offset, levelright_), -offset.z, dot(offset, levelforward_)};
}

std::array<Vector3, 3> Camera::levelrotation() const {
  const auto inlevel = [&](const Vector3& axis) {
    return Vector3{dot(axis, levelright_), -axis.z, dot(axis, levelforward_)};
  };
  return {inlevel(right_), inlevel(down_), inlevel(forward_)};
}

std::string kitticalibration(const Camera& camera) {
  const Intrinsics& k = camera.intrinsics();
  const auto line = [](const char* name, std::initializer_list<double> values) {
    std::string text = name;
    for (const double value : values) {
      // As printf's %.16e writes it: every digit a double holds.
      std::array<char, 32> number{};
      const auto written = std::to_chars(number.data(), number.data() + number.size(), value,
                                         std::chars_format::scientific, 16);
      text += ' ';
      text.append(number.data(), written.ptr);
    }
    return text + "\n";
  };
  // KITTI's pixel centres are whole numbers, this picture's half-integers.
  const double cx = k.cx - 0.5;
  const double cy = k.cy - 0.5;
  // K R, row by row, then the translation's column (none: the level axes are at the camera).
  const auto [x, y, z] = camera.levelrotation();
  const std::initializer_list<double> projection{k.fx * x.x + cx * z.x,
                                                 k.fx * x.y + cx * z.y,
                                                 k.fx * x.z + cx * z.z,
                                                 0.0,
                                                 k.fy * y.x + cy * z.x,
                                                 k.fy * y.y + cy * z.y,
                                                 k.fy * y.z + cy * z.z,
                                                 0.0,
                                                 z.x,
                                                 z.y,
                                                 z.z,
                                                 0.0};
  std::string text;
  for (const char* name : {"P0:", "P1:", "P2:", "P3:"}) {
    text += line(name, projection);
  }
  text += line("R_rect", {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0});
  text += line("Tr_velo_cam", {0.0, -1.0, 0.0, 0.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0});
  text += line("Tr_imu_velo", {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0});
  return text;
}

}  // namespace scene
