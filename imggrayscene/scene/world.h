// A world as a traffic camera sees it, and its exact truth from the geometry: solids moving over
// the ground, what each pixel sees (which solid, the ground or the sky, and at what depth), and
// where the point a pixel sees is at another moment: its motion in the picture, known for every
// point of a solid or the ground even where it is hidden then or leaves the picture, and whether
// it is seen then.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "scene/camera.h"
#include "scene/picture.h"
#include "scene/solid.h"
#include "scene/surfaces.h"
#include "scene/traffic.h"

namespace scene {

// A lane's way over the ground: from its start, straight stretches and arcs one after another,
// as roads bend, cross and turn.
struct PathPart {
  double length = 0.0;     // metres along the way
  double curvature = 0.0;  // 1 / radius, to the left; 0 straight
};

struct LanePath {
  Point start;           // on the ground, metres
  double heading = 0.0;  // at the start, radians from +X towards +Y
  std::vector<PathPart> parts;

  // Where on it a vehicle stands `distance` metres from its start, and its heading then; before
  // its start and past its end, straight on.
  struct Place {
    Point at;
    double heading;
  };
  [[nodiscard]] Place at(double distance) const;
  [[nodiscard]] double length() const;
};

// A solid moving: along a lane, turned to the lane's heading, at a steady speed or as the traffic
// drives it; else at a steady speed straight, turned to its heading throughout, or, where it
// turns, along a circle, its heading and its way turning together as a vehicle's at a corner.
struct MovingSolid {
  int id = 0;             // from 1
  Solid start;            // where it stands at moment 0 (along a lane: its size and height)
  Vector3 velocity;       // metres a moment, at moment 0
  double turnrate = 0.0;  // radians a moment, to the left
  // Along a lane: the lane, metres along it at moment 0, and metres a moment; or, where it is
  // driven in traffic, where drive() put it at `framerate` moments a second (along and speed
  // then unused).
  struct OnLane {
    LanePath path;
    double along = 0.0;
    double speed = 0.0;
    std::optional<Drive> driven{};
    double framerate = 25.0;
    double since = 0.0;  // the drive's moment 0 is the world's moment -since

    // Metres along the lane at a moment.
    [[nodiscard]] double distanceat(double moment) const;
  };
  std::optional<OnLane> lane{};
  double paint = 128.0;  // its grey in full light
  // In the world from `arrives` on and before `departs` (a road user coming into the street and
  // leaving it): nowhere else.
  double arrives = -std::numeric_limits<double>::infinity();
  double departs = std::numeric_limits<double>::infinity();

  [[nodiscard]] Solid at(double moment) const;
  [[nodiscard]] bool moves() const;
  // How its points move from moment `from` to moment `to`: turned about its base by the turn of
  // its heading, and carried with the base; worked out once for all the points a frame carries.
  struct Carrying {
    Vector3 from;  // its base at `from`
    Vector3 to;    // and at `to`
    double cos = 1.0;
    double sin = 0.0;
    [[nodiscard]] Vector3 operator()(const Vector3& point) const;
  };
  [[nodiscard]] Carrying carrying(double from, double to) const;
  // Where a point of the solid at moment `from` is at moment `to`.
  [[nodiscard]] Vector3 carried(const Vector3& point, double from, double to) const;
};

// How a PTZ camera turns and zooms: steadily from its pose and focal length at moment 0, or
// sweeping back and forth about them, at those rates as it passes them; and
// how a camera on a pole in the wind shakes: each frame (each whole moment) turned by up to
// `shake` radians of heading, tilt and roll, drawn afresh by the frame from `shakeseed`.
struct CameraMotion {
  double pan = 0.0;   // radians of heading a moment
  double tilt = 0.0;  // radians of tilt a moment
  double zoom = 0.0;  // the focal length's growth a moment, a share of its own at moment 0
  double shake = 0.0;
  std::uint32_t shakeseed = 0;
  double sweep = 0.0;  // moments of one sweep there and back (0: steadily on)

  [[nodiscard]] bool any() const;
};

constexpr double skylevel = 210.0;
constexpr double ambientlight = 0.45;
constexpr double shadowlight = 0.55;

// Foliage on the ground that sways in the wind, in discs: shrubs and bushes on the verges.
struct Shrub {
  Point centre;         // metres
  double radius = 0.0;  // metres
  double phase = 0.0;   // of its sway, radians
};
// The wind that sways them: how far it takes the foliage at a shrub's middle (metres), which way
// (radians from +X towards +Y), and how fast (radians of the sway a moment).
struct Wind {
  double reach = 0.0;
  double heading = 0.0;
  double rate = 0.0;
};
// The shrubs with the wind, and where they are: the squares of a grid over them, each listing
// the shrubs that reach into it, so that a point of the ground is tried against those alone.
class Foliage {
 public:
  Foliage() = default;
  Foliage(std::vector<Shrub> shrubs, const Wind& wind);
  [[nodiscard]] const std::vector<Shrub>& shrubs() const { return shrubs_; }
  [[nodiscard]] const Wind& wind() const { return wind_; }
  // How far the foliage shown at ground point p at a moment is from where it rests: for each
  // shrub p lies in, at s of its radius from its middle, (1 - s^2)^2 of the wind's reach, along
  // the wind by sin(rate moment + phase - w) and across it by a third of sin(1.7 rate moment +
  // 2 phase - w), w = 2 pi / 3 m times p's distance along the wind (gusts that travel with it);
  // nothing outside every shrub.
  [[nodiscard]] Point swayat(Point p, double moment) const;
  // The sway at a point, and its slope there: d away.x / dx, d away.x / dy, d away.y / dx,
  // d away.y / dy.
  struct Sway {
    Point away;
    std::array<double, 4> slope;
  };
  // The sway at one moment, each shrub's sines and cosines of its phase then worked out once.
  class Moment {
   public:
    Moment(const Foliage& foliage, double moment);
    [[nodiscard]] Point swayat(Point p) const;
    [[nodiscard]] Sway swayandslopeat(Point p) const;

   private:
    template <bool withslope>
    [[nodiscard]] Sway swayof(Point p) const;
    const Foliage* foliage_;
    std::vector<std::array<double, 4>> phases_;  // along's sine and cosine, then across's
  };
  [[nodiscard]] Moment at(double moment) const { return {*this, moment}; }
  // Where the foliage shown at ground point p at moment `from` is shown at moment `to`: its
  // place at rest r = p - swayat(p, from), shown at the q where q - swayat(q, to) = r.
  [[nodiscard]] Point carried(Point p, double from, double to) const;
  [[nodiscard]] static Point carried(Point p, const Moment& from, const Moment& to);
  // Whether p lies in a shrub.
  [[nodiscard]] bool holds(Point p) const;
  // How much of the ground at p the shrubs cover, 0 to 1: wholly well within a shrub, fading to
  // nothing before its rim, the edge leafy.
  [[nodiscard]] double cover(Point p) const;

 private:
  [[nodiscard]] const std::uint16_t* squareof(Point p, const std::uint16_t*& end) const;
  std::vector<Shrub> shrubs_;
  Wind wind_;
  double windcos_ = 1.0;  // of its heading
  double windsin_ = 0.0;
  double left_ = 0.0;
  double top_ = 0.0;
  std::size_t columns_ = 0;
  std::size_t rows_ = 0;
  std::vector<std::uint32_t> starts_;  // each square's first in members_, row by row
  std::vector<std::uint16_t> members_;
};

struct World {
  Camera camera;  // at moment 0
  std::vector<MovingSolid> solids;
  Vector3 sun{0.0, 0.0, 1.0};  // towards the sun, a unit vector (z > 0: above the horizon)
  CameraMotion turning;
  // The ground's grey at a point in full light, as a sample standing for `footprint` metres of
  // it sees it (surfaces.h): its roads' markings, kerbs and verges where it has them; empty,
  // asphalt everywhere (asphaltat).
  std::function<double(Point, double footprint)> ground{};
  // The grey far off where a ray leaves the ground behind, by the ray's direction (a unit
  // vector) and the radians a sample stands for; empty, a flat skylevel.
  std::function<double(const Vector3&, double spread)> sky{};
  // The share of the light a point in a solid's shadow still has, from the sky, the rest the
  // sun's: low on a clear day (deep shadows), high under cloud (faint ones). Faces turned from
  // the sun get as much more than `ambientlight` as this is more than `shadowlight`.
  double skylight = shadowlight;
  // The sun's apparent radius, radians, with the glow the haze spreads about it: a shadow's edge
  // softens as the sun's disc is hidden a part at a time, the wider the further the ground lies
  // from what casts it (0: a point, every edge sharp). The picture alone shows it: the shadow in
  // the labels is the one the sun's middle casts.
  double sunradius = 0.0;
  // Whether the solids hide part of the sky from the ground beside them: the sky's share of the
  // light falls towards half at the foot of a solid's side (its contact shadow, soft and under
  // overcast skies its darkest shade), as much as the solid's side hides of the sky there. The
  // labels leave it out: it is not the sun's shadow.
  bool skyhidden = false;
  // What sways on the ground; none, a still ground.
  Foliage foliage{};
  // The day's light left at dusk or at night, a share of the sun's and the sky's (1: full day),
  // and the lights that take over: street lamps (each where its lamp hangs, metres) and, where
  // `headlights`, the road users' lamps: headlamps that light the road ahead of each vehicle that
  // moves, glowing head and tail lamps. The ground they light stays background in the labels:
  // light is not motion.
  double daylight = 1.0;
  std::vector<Vector3> streetlamps{};
  bool headlights = false;

  // The camera as it stands and looks at a moment.
  [[nodiscard]] Camera cameraat(double moment) const;
};

// The world's solid of that id; none for 0 (the ground or the sky) or an id it does not hold.
const MovingSolid* solidof(const World& world, std::uint16_t id);

// What each pixel sees at its centre, row by row.
struct WorldView {
  double moment = 0.0;
  PictureSize size;
  std::vector<std::uint16_t> ids;  // the solid's id; 0 the ground or the sky
  std::vector<double> depth;       // of what it sees, the camera's z, metres; 0 the sky
  // Of the ground a pixel sees, the solid whose shadow it lies in (the first of them in the
  // world's list); 0 in the sun, on a solid, or the sky.
  std::vector<std::uint16_t> shadowof;
};

WorldView view(const World& world, double moment, const PictureSize& size);

// A frame's truth as a render's files hold it, from `samples` x `samples` samples a pixel:
// instances (the solid's id where it covers every sample, 0 where none does, 65535 where they
// differ), change labels (as changelabels where every sample agrees, 170, CDnet's unknown,
// where they differ), and depth at the pixel's centre as KITTI's depth maps store it.
struct WorldTruth {
  std::vector<std::uint16_t> instances;
  std::vector<std::uint8_t> labels;
  std::vector<std::uint16_t> depth;
};
WorldTruth truthof(const World& world, double moment, const PictureSize& size, int samples);

// The frame's picture, each pixel the mean of `samples` x `samples` samples: a solid's paint lit
// by the sun on the face the sample is on (ambient 0.45, the rest as the face turns to the sun),
// the ground's surfaces (surfaces.h), darker in a solid's shadow (World::skylight); where the
// world has no sky of its own, the sky a flat bright grey.
Image drawworld(const World& world, double moment, const PictureSize& size, int samples);

// The side of the patch of ground a sample at picture point p stands for, metres, seen at depth
// `depth` with the samples `spacing` pixels apart: the patch's width across the ray, and its
// length along the ground, which the ray's slant stretches, taken together as their geometric
// mean (the surfaces keep or leave out detail alike in both directions).
double groundfootprint(const Camera& camera, Point p, double depth, double spacing);

// The ground's grey in full light at each sample of a still camera's picture, and the sky's
// where it sees no ground: the surfaces' texture is the dearest part of a frame, and a still
// camera sees the same ground and sky at each sample in every frame, so a take works them out
// once. Where foliage sways, a sample shows the foliage resting elsewhere: it is read off the
// samples around where that rests, as the still picture holds them. Held only up to
// `mostsamples` samples (36 MiB); a larger picture works it out afresh each frame.
// A pixel's samples of `samples` x `samples`.
inline std::size_t pixelsamples(int samples) {
  const auto side = static_cast<std::size_t>(samples);
  return side * side;
}

class Backdrop {
 public:
  static constexpr std::size_t mostsamples = std::size_t{1} << 22U;
  // None for a camera that turns, or a picture of more samples than that.
  static std::shared_ptr<const Backdrop> of(const World& world, const PictureSize& size,
                                            int samples);
  Backdrop(const World& world, const PictureSize& size, int samples);

  [[nodiscard]] bool fits(const PictureSize& size, int samples) const {
    return size == size_ && samples == samples_;
  }
  // Sample `sample` of the picture (its pixel's place times the samples a pixel has, plus its
  // place in the pixel, row by row): the ground's grey there at rest, or the sky's where it sees
  // no ground; and whether it sees ground where foliage sways.
  [[nodiscard]] double levelof(std::size_t sample) const { return levels_[sample]; }
  [[nodiscard]] bool sways(std::size_t sample) const { return kinds_[sample] == Kind::swaying; }
  // The ground's grey at rest at picture point p, from the four samples nearest it (bilinear);
  // none where one of them sees the sky or p lies outside them.
  [[nodiscard]] std::optional<double> groundat(Point p) const;

 private:
  enum class Kind : std::uint8_t { sky, ground, swaying };
  PictureSize size_;
  int samples_;
  std::vector<double> levels_;
  std::vector<Kind> kinds_;
};

// The picture and the truth of a frame together, from one pass over its samples (each part
// empty where not asked for): what drawworld and truthof give, at the cost of one of them, and
// with the truth what view gives (the truth's depth is the view's). A backdrop of the world's
// camera at this size and sampling gives the ground's grey, as it would be worked out.
struct WorldFrame {
  enum class Parts { picture, truth, both };
  Image picture;
  WorldTruth truth;
  WorldView view;
};
WorldFrame shootworld(const World& world, double moment, const PictureSize& size, int samples,
                      WorldFrame::Parts parts = WorldFrame::Parts::both,
                      const Backdrop* backdrop = nullptr);

// The picture drawworld gives as a shutter open for `exposure` moments about `moment` records it:
// each of a pixel's samples at its own moment of the exposure, the moments spread evenly over it
// (each at the middle of its share, in an order of the pixel's own), so that what moves is blurred
// along its way. The truth of such a frame is the world's at `moment`, the exposure's middle, as
// the flow benchmarks define it. A backdrop of the world's camera at this size and sampling gives
// the ground's grey.
Image drawblurred(const World& world, double moment, double exposure, const PictureSize& size,
                  int samples, const Backdrop* backdrop = nullptr);

// The view's change-detection labels as CDnet's are: 255 a solid that moves, 50 the ground in the
// shadow of one, 0 the rest (the ground, the sky, and a parked solid and its shadow, which a
// background model must learn).
std::vector<std::uint8_t> changelabels(const World& world, const WorldView& view);

// Where the point each pixel of a view sees is at moment `to`, and whether it is seen then; of
// the sky, where its direction is then (it moves only as the camera turns).
struct WorldMotion {
  std::vector<Flow> flow;          // unknownflow where the point is then behind the camera
  std::vector<std::uint8_t> seen;  // 1 where the point is in the picture at `to` and nothing
                                   // nearer hides it
};

// `then`, where given, is the world's view at `to` (of the same size): a point that stays where
// it is before a camera that does too is seen then where that view sees it, as the view found it.
WorldMotion motion(const World& world, const WorldView& from, double to,
                   const WorldView* then = nullptr);

}  // namespace scene
