// The scene: what is where, and how it looks. A fixed camera above a road that falls gently to
// the right: trees along the top, a grass verge and kerb, two lanes with a dashed centre line, a
// pavement and a side road at the bottom right. One car drives along the lower lane at a constant
// sub-pixel velocity and casts a soft shadow. Coordinates are pixel coordinates: the centre of
// pixel (c, r) is (c, r).
#pragma once

#include "scene/conditions.h"
#include "scene/picture.h"

namespace scene {

// Grey level of the still background at a point, without sensor noise.
double background(double x, double y);

// The car's motion: a constant velocity, in pixels per frame.
constexpr double roadslope = 1.0 / 16.0;  // the road falls 1 pixel every 16 to the right
constexpr Point carvelocity{2.75, 2.75 * roadslope};

// The car's centre in a frame: at its constant velocity, or on its way to a stop and back to
// speed where the conditions say it stops.
Point carcentre(int frame, const Conditions& conditions = {});

// A point relative to the car's centre, in car coordinates: u forward, v down its side.
Point tocar(double x, double y, Point centre);

// The inverse: a point in car coordinates back in the scene's.
Point fromcar(Point p, Point centre);

// A rectangle in car coordinates, u from `back` to `front`, v from `top` to `bottom`, outside
// which a vehicle (and, of the car, its shadow) leaves the road as it is.
struct Footprint {
  double back;
  double front;
  double top;
  double bottom;
};
Footprint carfootprint();  // the car's body and its shadow
Footprint vanfootprint();

// Whether a point in car coordinates lies on the car's body.
bool insidecar(Point p);

// Half the car's diagonal: no point of the car is farther from its centre.
double carreach();

// Grey level of the car at a point on it (car coordinates).
double carshade(Point p);

// How much light reaches the road at a point (car coordinates): 1 in the open, about 0.3 under
// the car.
double shadowfactor(Point p);

// The van of the traffic condition: it drives the other way in the far lane, taller than the
// car and farther from the camera, so that the car hides its lower edge as they pass. Its
// coordinates are the car's kind (tocar, about the van's centre); it casts no shadow of its own
// on the road, its lower edge standing on it.
Point vancentre(int frame, const Conditions& conditions = {});
bool insidevan(Point p);
double vanshade(Point p);
double vanreach();

}  // namespace scene
