// The scene's still part: a fixed camera above a road that falls gently to the right: trees
// along the top, a grass verge and kerb, two lanes with a dashed centre line, a pavement and a
// side road at the bottom right. Coordinates are pixel coordinates: the centre of pixel (c, r) is
// (c, r). What moves on it is in objects.h.
#pragma once

namespace scene {

// Grey level of the still background at a point, without sensor noise.
double background(double x, double y);

constexpr double roadslope = 1.0 / 16.0;  // the road falls 1 pixel every 16 to the right

}  // namespace scene
