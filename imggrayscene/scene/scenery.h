// The scene's still part: a fixed camera above a road that falls gently to the right: trees
// along the top, a grass verge and kerb, two lanes with a dashed centre line, a pavement and a
// side road at the bottom right. Coordinates are pixel coordinates: the centre of pixel (c, r) is
// (c, r). What moves on it is in objects.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "scene/noise.h"

namespace scene {

// What makes one road look unlike another: the textures' noise, the grey of the trees' line, the
// verge, the asphalt (the side road 18 darker) and the pavement, the centre line's dashes, and
// whether the near edge has its line. As set here, the pass's road; a seed draws its own.
struct Scenery {
  std::uint32_t texture = 0;  // added to every texture's noise seed
  double treeline = 20.0;     // the trees' lower edge, on average less 3.5
  double verge = 70.0;
  double asphalt = 88.0;
  double pavement = 92.0;
  double dashperiod = 18.0;
  double dashlength = 10.0;
  double dashphase = 0.0;
  bool edgeline = true;
  // The road's grey on average: the asphalt's base level and the mean of its texture.
  [[nodiscard]] double roadgrey() const { return asphalt + 8.0; }
};

// Grey level of the still background at a point, without sensor noise.
double background(double x, double y, const Scenery& scenery = {});

// The trees' lower edge above x: where the background turns from trees to grass. It depends on x
// alone, so that a picture's samples of one column need it once.
double treeline(double x, const Scenery& scenery);

// The background at (x, y), given the trees' edge above x (treeline(x, scenery)): the same value
// as background(x, y, scenery).
double backgroundbelow(double x, double y, double edge, const Scenery& scenery);

// The textures the background is drawn with: each a noise field over the picture.
enum class Texture : std::uint8_t { leaves, clumps, grass, patches, kerb, grain, stains, slabs };
constexpr std::size_t texturecount = 8;

// The background along one line of constant y: backgroundbelow(x, y, edge, scenery) at any x, to
// the last bit, each texture's share of the work that depends on y alone done once for the line.
// A picture's samples of one row lie on one line; the camera's shake moves the line, not its
// samples' order.
class BackgroundLine {
 public:
  BackgroundLine(double y, const Scenery& scenery);
  double at(double x, double edge);
  // The texture's noise at x on this line.
  double noise(Texture texture, double x);

 private:
  double y_;
  const Scenery* scenery_;
  std::array<FbmLine, texturecount> lines_;
};

constexpr double roadslope = 1.0 / 16.0;  // the road falls 1 pixel every 16 to the right

}  // namespace scene
