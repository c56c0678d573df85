// The things that move through the pass: the kinds of vehicle (car, van) as a table, the objects
// of its scene each with its kind, id and path, and where each is in a frame. The pass holds the
// car (and with the traffic condition the van); a seed's scene is its street (scene/street.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "scene/conditions.h"
#include "scene/picture.h"
#include "scene/scenery.h"
#include "scene/street.h"

namespace scene {

// A point relative to an object's centre, in its coordinates: u along the road (to the right),
// v down across it.
Point tocar(double x, double y, Point centre);

// The inverse: a point in object coordinates back in the scene's.
Point fromcar(Point p, Point centre);

// A kind of the pass's vehicles: its names in the benchmarks, its body (a rounded rectangle in
// object coordinates, as drawn facing `drawnfacing`: +1 its front at +u, -1 at -u), how it looks,
// and how tall it stands (which sets its shadow's length).
struct ObjectKind {
  std::string_view name;       // as scene.json and the record say it
  std::string_view kittitype;  // KITTI's object type: Car, Van, Truck, Cyclist, Pedestrian
  int motclass;                // MOTChallenge's class: 1 pedestrian, 3 car, 5 motorbike
  double halflength;           // along u
  double halfheight;           // along v
  double corner;               // the body's corners' radius
  int drawnfacing;
  // Its grey level at a point on it (object coordinates, drawn facing), its paint the level of
  // its body's panels.
  double (*shade)(Point p, double paint);
  double paint;        // the paint of the pass's vehicles
  double height;       // how tall it stands, in pixels of the scene
  double shadowwidth;  // how far across the road its shadow reaches, the sun overhead
};

// Every kind, in a fixed order.
extern const std::array<ObjectKind, 2> kindtable;
inline const std::array<ObjectKind, 2>& objectkinds() { return kindtable; }
namespace kind {
constexpr std::size_t car = 0;
constexpr std::size_t van = 1;
}  // namespace kind

// Where an object is at each moment: at `at` at moment `moment`, moving by `velocity` each
// moment, and from moment `turn` on (0: never) by `after`; or, where `brake` is not 0, along the
// road (slope `slope`) braking from moment `brake` to a stand over `brakeframes` moments, standing
// `standframes`, and taking `brakeframes` to be back at its speed.
struct Path {
  Point at;
  int moment;
  Point velocity;
  double slope = 0.0;
  int brake = 0;
  int brakeframes = 0;
  int standframes = 0;
  int turn = 0;
  Point after{};
};
Point centreat(const Path& path, int moment);

// A shadow on the road: an ellipse about `centre` (object coordinates, not turned with the
// object's facing) of half-axes `halflength` and `halfheight`, fading out from 0.75 to 1.25 of its
// squared radius. No shadow where halflength is 0.
struct Shadow {
  Point centre;
  double halflength = 0.0;
  double halfheight = 0.0;
};

// One object of a scene, in the scene from moment `enter` to moment `leave`.
struct SceneObject {
  int id;
  std::size_t kind;
  Path path;
  int facing;  // +1 it drives to the right, -1 to the left
  double paint;
  Shadow shadow;
  int enter;
  int leave;
};

// The most objects a frame holds at once: a frame's objects are told apart by a bit each.
using ObjectSet = std::uint32_t;
constexpr std::size_t mostobjects = 32;

// One object where it is in a frame.
struct Placed {
  int id;
  std::size_t kind;
  Point centre;
  int facing;
  double paint;
  Shadow shadow;
};

// The scene's objects: the pass's (the car, and with the traffic condition the van), drawn on
// the road as the camera sees it; or a seed's street, a world its camera looks at (objects and
// scenery then unused).
struct Scene {
  std::vector<SceneObject> objects;
  Point sun{};  // the shadow's offset for each pixel of an object's height
  Scenery scenery;
  std::shared_ptr<const Street> street{};
};
Scene passscene(const Conditions& conditions);
// The scene the conditions render up to frame `horizon`: the pass's, or their seed's street
// (streetfor).
Scene scenefor(const Conditions& conditions, int horizon = passlastframe);

// The objects in the scene in a frame (at its moment), nearest the camera first: a nearer object
// hides those behind it.
std::vector<Placed> placeobjects(const Scene& scene, const Conditions& conditions, int frame);

// Whether a point in object coordinates lies on the body of an object of that kind.
bool insidebody(const ObjectKind& kind, Point p);
// How far from its centre an object of that kind may reach along either axis: turned by the
// road's slope, its body reaches no farther.
inline double bodyreach(const ObjectKind& kind) { return kind.halflength + kind.halfheight; }
// Whether a scene point lies on an object's body (a quick test of its reach first).
bool onobject(const Placed& object, double x, double y);
// The same without the test of its reach, for a point known to be within it.
bool onbody(const Placed& object, double x, double y);
// Its grey level there.
double bodyshade(const Placed& object, Point p);
// How much light reaches the road at a point (object coordinates) under its shadow: 1 in the
// open, 0.3 at the shadow's middle.
double shadowfactor(const Shadow& shadow, Point p);
// How far the body reaches from its centre along x and along y, turned by the road's slope (a
// little more).
Point bodyhalfspan(const ObjectKind& kind);

// A rectangle in object coordinates, u from `back` to `front`, v from `top` to `bottom`, outside
// which an object's body and shadow leave the road as it is.
struct Footprint {
  double back;
  double front;
  double top;
  double bottom;
};
Footprint footprint(const Placed& object);

}  // namespace scene
