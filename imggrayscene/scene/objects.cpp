#include "scene/objects.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace scene {

namespace {

double clamp01(double t) { return std::min(1.0, std::max(0.0, t)); }
double mix(double a, double b, double t) { return a + (b - a) * t; }
bool within(double value, double low, double high) { return value >= low && value <= high; }

bool insideellipse(Point p, Point centre, double rx, double ry) {
  const double ex = (p.x - centre.x) / rx;
  const double ey = (p.y - centre.y) / ry;
  return ex * ex + ey * ey <= 1.0;
}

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

// Objects drive along the road: their long axis has the road's slope.
const double roadnorm = std::sqrt(1.0 + roadslope * roadslope);
const double carcos = 1.0 / roadnorm;
const double carsin = roadslope / roadnorm;

// ---------------------------------------------------------------------------------------------
// How each kind looks, in its coordinates as drawn.

// The car's cabin: windscreen at the front (+u), rear window at the back, roof, side windows.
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

double carshade(Point p, double paint) {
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
  return paint - 2.5 * v;  // body, lit from above
}

// The van, drawn driving to the left: its front at -u.
double vanshade(Point p, double paint) {
  const double u = p.x;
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
  return paint - 0.8 * v;  // pale panels, lit from above
}

// The pass's car and van.
constexpr Point carvelocity{2.75, 2.75 * roadslope};
constexpr Point carstart{46.25, 82.75};  // in frame 21, the first built-in frame
constexpr Point vanpassing{80.0, 71.0};  // in frame 33, above the car
constexpr int vanpassingframe = 33;
constexpr double vanspeed = 2.0;

// The car's shadow.
constexpr Shadow carshadow{{1.0, 7.5}, 22.0, 6.5};
constexpr double shadowfadestart = 0.75;
constexpr double shadowfadelength = 0.5;

}  // namespace

const std::array<ObjectKind, 2> kindtable{{
    {"car", "Car", 3, 19.0, 8.0, 3.5, 1, carshade, 168.0, 8.0, 6.5},
    {"van", "Van", 3, 23.0, 12.0, 2.5, -1, vanshade, 168.0, 12.0, 8.0},
}};

Point tocar(double x, double y, Point centre) {
  const double dx = x - centre.x;
  const double dy = y - centre.y;
  return {dx * carcos + dy * carsin, -dx * carsin + dy * carcos};
}

Point fromcar(Point p, Point centre) {
  return {centre.x + p.x * carcos - p.y * carsin, centre.y + p.x * carsin + p.y * carcos};
}

namespace {

// At `velocity` from `at` at moment `from`, where it is at `moment`.
Point steadily(Point at, int from, Point velocity, int moment) {
  const auto k = static_cast<double>(moment - from);
  return {at.x + velocity.x * k, at.y + velocity.y * k};
}

}  // namespace

Point centreat(const Path& path, int moment) {
  if (path.turn != 0 && moment > path.turn) {
    return steadily(steadily(path.at, path.moment, path.velocity, path.turn), path.turn, path.after,
                    moment);
  }
  if (path.brake == 0) {
    return steadily(path.at, path.moment, path.velocity, moment);
  }
  // The way travelled along the road, in x: at full speed v up to the brake moment, then under a
  // speed that falls in a straight line to 0 over b moments, none for s moments, and rises again
  // over b moments.
  const double v = path.velocity.x;
  const auto b = static_cast<double>(path.brakeframes);
  const auto s = static_cast<double>(path.standframes);
  const auto t = static_cast<double>(moment - path.brake);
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
  const double x = path.at.x + v * static_cast<double>(path.brake - path.moment) + way;
  return {x, path.at.y + (x - path.at.x) * path.slope};
}

Scene passscene(const Conditions& conditions) {
  Scene scene;
  const ObjectKind& car = objectkinds()[kind::car];
  Path carpath{carstart, firstframe, carvelocity, roadslope};
  if (conditions.brakeframe != 0) {
    carpath.brake = conditions.brakeframe;
    carpath.brakeframes = conditions.brakeframes;
    carpath.standframes = conditions.standframes;
  }
  scene.objects.push_back({1, kind::car, carpath, 1, car.paint, carshadow, INT_MIN, INT_MAX});
  if (conditions.traffic) {
    const ObjectKind& van = objectkinds()[kind::van];
    const Path vanpath{vanpassing, vanpassingframe, {-vanspeed, -vanspeed * roadslope}};
    scene.objects.push_back({2, kind::van, vanpath, -1, van.paint, {}, INT_MIN, INT_MAX});
  }
  return scene;
}

Scene scenefor(const Conditions& conditions, int horizon) {
  if (conditions.seed == 0) {
    return passscene(conditions);
  }
  Scene scene;
  scene.street = std::make_shared<const Street>(streetfor(conditions, horizon));
  return scene;
}

std::vector<Placed> placeobjects(const Scene& scene, const Conditions& conditions, int frame) {
  const int moment = momentof(conditions, frame);
  std::vector<Placed> placed;
  for (const SceneObject& object : scene.objects) {
    if (moment >= object.enter && moment <= object.leave) {
      placed.push_back({object.id, object.kind, centreat(object.path, moment), object.facing,
                        object.paint, object.shadow});
    }
  }
  // Nearer the camera is lower in the picture: where an object stands on the road.
  const auto standing = [](const Placed& object) {
    return object.centre.y + objectkinds()[object.kind].halfheight;
  };
  std::stable_sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
    const double nearer = standing(a) - standing(b);
    return nearer != 0.0 ? nearer > 0.0 : a.id < b.id;
  });
  return placed;
}

bool insidebody(const ObjectKind& kind, Point p) {
  return insiderounded(p, kind.halflength, kind.halfheight, kind.corner);
}

bool onobject(const Placed& object, double x, double y) {
  const double reach = bodyreach(objectkinds()[object.kind]);
  if (std::fabs(x - object.centre.x) > reach || std::fabs(y - object.centre.y) > reach) {
    return false;
  }
  return onbody(object, x, y);
}

bool onbody(const Placed& object, double x, double y) {
  return insidebody(objectkinds()[object.kind], tocar(x, y, object.centre));
}

double bodyshade(const Placed& object, Point p) {
  const ObjectKind& kind = objectkinds()[object.kind];
  const Point drawn = object.facing == kind.drawnfacing ? p : Point{-p.x, p.y};
  return kind.shade(drawn, object.paint);
}

double shadowfactor(const Shadow& shadow, Point p) {
  if (shadow.halflength == 0.0) {
    return 1.0;
  }
  const double eu = (p.x - shadow.centre.x) / shadow.halflength;
  const double ev = (p.y - shadow.centre.y) / shadow.halfheight;
  const double s = eu * eu + ev * ev;
  return mix(0.3, 1.0, clamp01((s - shadowfadestart) / shadowfadelength));
}

Point bodyhalfspan(const ObjectKind& kind) {
  // The slope turns the body by less than 0.07 of a radian: u reaches x by its cosine (under 1)
  // and v by its sine (under 0.07), and the other way round.
  constexpr double turn = 0.07;
  return {kind.halflength + turn * kind.halfheight, kind.halfheight + turn * kind.halflength};
}

Footprint footprint(const Placed& object) {
  const ObjectKind& kind = objectkinds()[object.kind];
  Footprint body{-kind.halflength, kind.halflength, -kind.halfheight, kind.halfheight};
  const Shadow& shadow = object.shadow;
  if (shadow.halflength == 0.0) {
    return body;
  }
  const double fade = std::sqrt(shadowfadestart + shadowfadelength);
  return {std::min(body.back, shadow.centre.x - shadow.halflength * fade),
          std::max(body.front, shadow.centre.x + shadow.halflength * fade),
          std::min(body.top, shadow.centre.y - shadow.halfheight * fade),
          std::max(body.bottom, shadow.centre.y + shadow.halfheight * fade)};
}

}  // namespace scene
