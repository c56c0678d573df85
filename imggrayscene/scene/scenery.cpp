#include "scene/scenery.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "scene/noise.h"

namespace scene {

namespace {

double clamp01(double t) { return std::min(1.0, std::max(0.0, t)); }
double mix(double a, double b, double t) { return a + (b - a) * t; }

// ---------------------------------------------------------------------------------------------
// The still background

double roadtop(double x) { return 38.0 + x * roadslope; }
double roadbottom(double x) { return 96.0 + x * roadslope; }
double treeline(double x) { return 20.0 + 7.0 * fbm(x / 14.0, 0.5, 11U); }
// The side road's left marking: crosses the bottom edge at column 156, leans left going up.
double sideline(double y) { return 156.0 - (119.0 - y) * 0.3; }

double trees(double x, double y) {
  const double leaves = fbm(x / 5.0, y / 5.0, 21U);
  const double clumps = valuenoise(x / 9.0, y / 7.0, 23U);
  return 14.0 + 62.0 * leaves * leaves + 22.0 * clumps - 6.0 * clamp01((y - 12.0) / 10.0);
}

double verge(double x, double y) {
  const double grass = fbm(x / 3.0, y / 2.5, 31U);
  return 70.0 + 26.0 * grass + 6.0 * valuenoise(x / 20.0, y / 20.0, 33U);
}

double asphalt(double x, double y, double base) {
  return base + 9.0 * fbm(x / 2.6, y / 2.6, 41U) + 6.0 * valuenoise(x / 25.0, y / 25.0, 43U);
}

}  // namespace

double background(double x, double y) {
  const double top = roadtop(x);
  const double bottom = roadbottom(x);
  if (y < treeline(x)) {
    return trees(x, y);
  }
  if (y < top - 3.5) {
    // Grass, shaded just below the trees.
    return verge(x, y) - 18.0 * clamp01(1.0 - (y - treeline(x)) / 3.0);
  }
  if (y < top) {
    return 150.0 + 12.0 * valuenoise(x / 2.0, 0.0, 51U);  // kerb stones
  }
  if (y < bottom) {
    const double middle = (top + bottom) / 2.0;
    const bool dash = std::fmod(x + 400.0, 18.0) < 10.0;
    if (dash && std::fabs(y - middle) < 1.2) {
      return 196.0;  // centre line, dashed
    }
    if (y > bottom - 4.0 && y < bottom - 1.4) {
      return 188.0;  // edge line, solid
    }
    return asphalt(x, y, 88.0);
  }
  const double line = sideline(y);
  if (std::fabs(x - line) < 1.05) {
    return 186.0;
  }
  if (x > line) {
    return asphalt(x, y, 70.0);  // side road, newer and darker
  }
  // Pavement slabs with darker joints, and a gutter darkening towards the side road.
  const double joint =
      (std::fmod(x - y * 0.4 + 400.0, 9.0) < 0.7 || std::fmod(y, 7.0) < 1.0) ? -7.0 : 0.0;
  const double gutter = -10.0 * clamp01(1.0 - (line - x) / 4.0);
  return 92.0 + 10.0 * fbm(x / 4.0, y / 4.0, 61U) + joint + gutter;
}

// ---------------------------------------------------------------------------------------------
// The car

namespace {

// The car drives along the road: its long axis has the road's slope.
const double roadnorm = std::sqrt(1.0 + roadslope * roadslope);
const double carcos = 1.0 / roadnorm;
const double carsin = roadslope / roadnorm;

constexpr double carhalflength = 19.0;
constexpr double carhalfheight = 8.0;
constexpr Point carstart{46.25, 82.75};  // in frame 21, the first built-in frame

}  // namespace

Point carcentre(int frame, const Conditions& conditions) {
  const int moment = momentof(conditions, frame);
  if (conditions.brakeframe == 0) {
    const auto k = static_cast<double>(moment - firstframe);
    return {carstart.x + carvelocity.x * k, carstart.y + carvelocity.y * k};
  }
  // The way travelled along the road, in x: at full speed v up to the brake frame, then under a
  // speed that falls in a straight line to 0 over b frames, none for s frames, and rises again
  // over b frames.
  const double v = carvelocity.x;
  const auto b = static_cast<double>(conditions.brakeframes);
  const auto s = static_cast<double>(conditions.standframes);
  const auto t = static_cast<double>(moment - conditions.brakeframe);
  const double braked = v * b / 2.0;  // the way braking takes, and speeding up again
  double way = 0.0;
  if (t <= 0.0) {
    way = v * t;
  } else if (t <= b) {
    way = v * t - v * t * t / (2.0 * b);
  } else if (t <= b + s) {
    way = braked;
  } else if (t <= b + s + b) {
    const double again = t - b - s;
    way = braked + v * again * again / (2.0 * b);
  } else {
    way = 2.0 * braked + v * (t - b - s - b);
  }
  const double x = carstart.x + v * static_cast<double>(conditions.brakeframe - firstframe) + way;
  return {x, carstart.y + (x - carstart.x) * roadslope};
}

Point tocar(double x, double y, Point centre) {
  const double dx = x - centre.x;
  const double dy = y - centre.y;
  return {dx * carcos + dy * carsin, -dx * carsin + dy * carcos};
}

Point fromcar(Point p, Point centre) {
  return {centre.x + p.x * carcos - p.y * carsin, centre.y + p.x * carsin + p.y * carcos};
}

namespace {

bool within(double value, double low, double high) { return value >= low && value <= high; }

bool insideellipse(Point p, Point centre, double rx, double ry) {
  const double ex = (p.x - centre.x) / rx;
  const double ey = (p.y - centre.y) / ry;
  return ex * ex + ey * ey <= 1.0;
}

}  // namespace

namespace {

// A rounded rectangle of those halves, with corners of that radius.
bool insiderounded(Point p, double halflength, double halfheight, double radius) {
  const double au = std::fabs(p.x);
  const double av = std::fabs(p.y);
  if (au > halflength || av > halfheight) {
    return false;
  }
  const double cu = au - (halflength - radius);
  const double cv = av - (halfheight - radius);
  return cu <= 0.0 || cv <= 0.0 || cu * cu + cv * cv <= radius * radius;
}

}  // namespace

bool insidecar(Point p) { return insiderounded(p, carhalflength, carhalfheight, 3.5); }

double carreach() {
  return std::sqrt(carhalflength * carhalflength + carhalfheight * carhalfheight);
}

namespace {

constexpr double vanhalflength = 23.0;
constexpr double vanhalfheight = 12.0;
constexpr double vanspeed = 2.0;         // pixels a frame, to the left
constexpr Point vanpassing{80.0, 71.0};  // its centre in frame 33, above the car's
constexpr int vanpassingframe = 33;

}  // namespace

Point vancentre(int frame, const Conditions& conditions) {
  const auto k = static_cast<double>(momentof(conditions, frame) - vanpassingframe);
  return {vanpassing.x - vanspeed * k, vanpassing.y - vanspeed * k * roadslope};
}

bool insidevan(Point p) { return insiderounded(p, vanhalflength, vanhalfheight, 2.5); }

double vanshade(Point p) {
  const double u = p.x;  // the van drives to the left: its front is at -u
  const double v = p.y;
  const std::array<double, 2> wheels{-15.0, 14.0};
  if (std::any_of(wheels.begin(), wheels.end(), [&](double wheelu) {
        return insideellipse(p, {wheelu, 10.0}, 3.8, 2.0);
      })) {
    return 10.0;  // tyre
  }
  if (within(u, -23.0, -16.5) && within(v, -10.0, 1.0)) {
    return 58.0 + 3.0 * (v + 10.0) * 0.2;  // windscreen
  }
  if (within(v, -8.0, -2.5) && within(u, -14.0, 10.0) && std::fmod(u + 40.0, 8.0) < 6.0) {
    return 70.0;  // side windows
  }
  if (within(u, 21.6, 23.0) && within(v, -2.0, 3.0)) {
    return 60.0;  // tail light
  }
  if (v > 6.5) {
    return 90.0;  // sill, darker
  }
  return 168.0 - 0.8 * v;  // pale panels, lit from above
}

double vanreach() {
  return std::sqrt(vanhalflength * vanhalflength + vanhalfheight * vanhalfheight);
}

namespace {

// The cabin: windscreen at the front (+u), rear window at the back, roof, side windows.
double cabinshade(double u, double v) {
  const double slant = (v + 7.0) * 0.4;
  if (u > 7.0 + slant) {
    return 44.0 + 2.5 * (u - 7.0);
  }
  if (u < -8.0 - slant) {
    return 52.0;
  }
  if (v > -1.2) {
    return within(u, -1.2, 0.0) ? 150.0 : 36.0 + 1.5 * (u + 8.0);  // side windows, pillar
  }
  return 196.0 - 1.2 * (v + 7.0);  // roof
}

}  // namespace

double carshade(Point p) {
  const double u = p.x;
  const double v = p.y;
  for (const double wheelu : {-11.5, 11.5}) {
    const Point wheel{wheelu, 6.0};
    if (insideellipse(p, wheel, 1.3, 0.9)) {
      return 118.0;  // hub cap
    }
    if (insideellipse(p, wheel, 3.6, 2.4)) {
      return 4.0;  // tyre
    }
  }
  if (within(u, -5.0, 4.0) && within(v, -6.4, -5.4)) {
    return 255.0;  // sun on the roof edge
  }
  if (insideellipse(p, {9.2, -4.8}, 0.9, 0.8)) {
    return 255.0;  // glint on the windscreen
  }
  if (within(u, 17.6, 19.0) && within(v, -5.0, -1.8)) {
    return 232.0;  // headlight
  }
  if (within(u, -19.0, -17.6) && within(v, -5.0, -1.8)) {
    return 66.0;  // tail light
  }
  if (within(v, -7.0, 1.0) && within(u, -12.5, 12.5)) {
    return cabinshade(u, v);
  }
  if (within(u, -0.7, -0.2) && within(v, 1.0, 5.5)) {
    return 112.0;  // door gap
  }
  if (within(v, 3.6, 4.4)) {
    return 124.0;  // trim strip
  }
  return 168.0 - 2.5 * v;  // body, lit from above
}

namespace {

// The shadow: an ellipse about (1, 7.5) of half-axes 22 and 6.5, fading out from s = 0.75 to
// s = 1.25 of its squared radius.
constexpr Point shadowcentre{1.0, 7.5};
constexpr double shadowhalflength = 22.0;
constexpr double shadowhalfheight = 6.5;
constexpr double shadowfadestart = 0.75;
constexpr double shadowfadelength = 0.5;

}  // namespace

double shadowfactor(Point p) {
  const double eu = (p.x - shadowcentre.x) / shadowhalflength;
  const double ev = (p.y - shadowcentre.y) / shadowhalfheight;
  const double s = eu * eu + ev * ev;
  return mix(0.3, 1.0, clamp01((s - shadowfadestart) / shadowfadelength));
}

Footprint carfootprint() {
  const double fade = std::sqrt(shadowfadestart + shadowfadelength);
  return {std::min(-carhalflength, shadowcentre.x - shadowhalflength * fade),
          std::max(carhalflength, shadowcentre.x + shadowhalflength * fade),
          std::min(-carhalfheight, shadowcentre.y - shadowhalfheight * fade),
          std::max(carhalfheight, shadowcentre.y + shadowhalfheight * fade)};
}

Footprint vanfootprint() { return {-vanhalflength, vanhalflength, -vanhalfheight, vanhalfheight}; }

}  // namespace scene
