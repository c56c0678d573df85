// Rendering and exposure: the scene sampled 8 x 8 times per pixel, then exposed as a camera
// would, with the given values of the built-in frames kept exact. Also what the rendering knows
// of each pixel that the ground truth is made of: how much of it the car covers and how much of
// it the shadow darkens.
#pragma once

#include <functional>
#include <vector>

#include "conditions.h"
#include "picture.h"

namespace scene {

constexpr int supersampling = 8;

// One frame, rendered.
struct Rendered {
  int frame;          // its number
  Point centre;       // the car's centre, in the scene's coordinates
  Point offset;       // where the camera looks (see cameraoffset)
  Image still;        // background alone, supersampled
  Image scene;        // background, shadow and car, supersampled
  Image carcoverage;  // fraction of each pixel's samples inside the car
  Image shaded;       // fraction of each pixel's samples darkened by the shadow
  Point vancentre;    // the traffic condition's van, in the scene's coordinates
  Image vancoverage;  // fraction of each pixel's samples on the van where the car leaves it in
                      // view (empty without the van)
};

// The still background every frame is built on: the rendered background, shifted near the given
// values of rows 0 and 119 so that their mean over the five built-in frames is the background
// itself.
Image anchoredbackground(const Image& still);

// The picture a frame's sensor delivers: the scene under the frame's light plus noise, held
// within the frame's range, with the given values exact in the built-in frames where the
// conditions leave the light and the noise as they are.
Gray8 expose(const Rendered& rendered, const Image& anchored, const Conditions& conditions = {});

// The background plate: the anchored background rounded to 8 bits, no car, no noise.
Gray8 plate(const Image& anchored);

// Change-detection labels: 255 car (covered wholly, by the car and the van together where there
// is one), 170 unknown (their anti-aliased outlines), 50 shadow (darkened, touched by neither),
// 0 static background.
namespace label {
constexpr std::uint8_t still = 0;
constexpr std::uint8_t shadow = 50;
constexpr std::uint8_t unknown = 170;
constexpr std::uint8_t car = 255;
}  // namespace label
Gray8 labels(const Rendered& rendered);

// The smallest box of whole pixels that holds every pixel the car touches in the picture.
PixelBox coveredbox(const Rendered& rendered);

// Where the car is, whether in view or not: the box of whole pixels its body touches, reaching
// beyond the picture where the car does, and the fraction of its body inside the picture.
struct CarExtent {
  PixelBox box;
  double visibility;
};
CarExtent carextent(int frame, const Conditions& conditions = {});

// The same of the traffic condition's van; its visibility counts the part the car hides as out
// of view.
CarExtent vanextent(int frame, const Conditions& conditions);

// Consecutive frames of the scene, rendered and exposed.
struct Take {
  std::vector<Rendered> rendered;  // in frame order
  Image anchored;                  // the still background they are built on
  std::vector<Gray8> frames;       // what the camera delivers, one per rendered frame
  Conditions conditions;           // under which they were rendered
};

// Renders frames one at a time, in any order; the background's samples, the same in every
// frame, are worked out once.
class Renderer {
 public:
  explicit Renderer(Conditions conditions = {});
  [[nodiscard]] Rendered render(int frame) const;

 private:
  Conditions conditions_;
  std::vector<double> ground_;  // the background at every sample of every pixel
};

// Renders and exposes frames first to last, calling `afterframe` (where given) after each
// frame is rendered: a long render can be stopped there.
Take shoot(int first, int last, const Conditions& conditions = {},
           const std::function<void()>& afterframe = {});

// True motion of each pixel from one frame to the next. Known: pixels the car's body covers
// wholly in the first frame move with the car; pixels the car and its shadow touch in neither
// frame stay still. Unknown (unknownflow in both components): everything else (the car's
// anti-aliased edge, its shadow, and road that the car covers in the second frame).
struct Flow {
  float dx;
  float dy;
};
constexpr float unknownflow = 1e10F;  // readers of .flo treat anything above 1e9 as unknown
std::vector<Flow> truemotion(const Rendered& first, const Rendered& second);

}  // namespace scene
