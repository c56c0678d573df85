// Rendering and exposure: the scene sampled 8 x 8 times per pixel at 160 x 120 (as densely in the
// scene at other sizes), then exposed as a camera would, with the given values of the built-in
// frames kept exact. Also what the rendering knows
// of each pixel that the ground truth is made of: how much of it the objects cover, which are
// seen there, and which shadows darken it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/conditions.h"
#include "scene/objects.h"
#include "scene/picture.h"
#include "scene/street.h"
#include "scene/world.h"

namespace scene {

// Samples per pixel along each axis: 8 at 160 x 120, and at larger sizes about as many per
// pixel of the scene (so 2 at 640 x 480), but never fewer than 2, so that edges stay smooth.
int supersamplingat(const PictureSize& size);

// Where sample `sub` of `n` along a picture pixel lies in the scene (before the camera's offset),
// in one axis. At 160 x 120 the picture's pixels are the scene's; at other sizes a pixel spans
// 1 / scale of the scene's.
double samplecoordinate(int pixel, int sub, int n, double scale);

// A rectangle of a picture's pixels, right and bottom exclusive.
struct PixelSpan {
  int left;
  int top;
  int right;
  int bottom;
  [[nodiscard]] bool holds(int column, int row) const {
    return column >= left && column < right && row >= top && row < bottom;
  }
};

// How many of a pixel's samples something covers: 0 to samples per pixel. Made unset: the
// render clears each row as it comes to it.
using Coverage = UnsetVector<std::uint8_t>;

// A frame of a seed's street as its camera sees it: the street (its world and road users through
// the take), the frame's moment in it, and what each pixel sees, with its truth from the
// geometry. The pass's frames have none: their truth is what their samples cover.
class StreetShot {
 public:
  StreetShot(std::shared_ptr<const Street> street, WorldTruth truth, WorldView view)
      : street_(std::move(street)), truth_(std::move(truth)), view_(std::move(view)) {}
  [[nodiscard]] const Street& street() const { return *street_; }
  [[nodiscard]] const World& world() const { return street_->world; }
  [[nodiscard]] const WorldTruth& truth() const { return truth_; }
  [[nodiscard]] const WorldView& view() const { return view_; }
  [[nodiscard]] double moment() const { return view_.moment; }
  // Where the point each pixel sees is at the moment of `other` (a frame of the same street),
  // and whether it is seen then: worked out once for each moment asked, as a pair's motion and
  // its occlusion both ask for it.
  [[nodiscard]] const WorldMotion& motionto(const StreetShot& other) const;

 private:
  std::shared_ptr<const Street> street_;
  WorldTruth truth_;
  WorldView view_;
  mutable std::mutex motionsheld_;
  mutable std::vector<std::pair<double, std::unique_ptr<const WorldMotion>>> motions_;
};

// One frame, rendered.
struct Rendered {
  int frame;         // its number
  Point offset;      // where the camera looks (see cameraoffset)
  PictureSize size;  // the picture's
  int samples;       // samples per pixel
  Image scene;       // background, shadows and objects, supersampled
  Image still;       // the background alone as a shaken camera sees it (empty for a still
                     // camera: the renderer's still background)
  std::vector<Placed> objects;  // the objects in the scene, nearest first
  Coverage covered;             // samples of each pixel on an object
  Coverage shaded;              // samples of each pixel darkened by a shadow, on no object
  // Of each pixel, the objects (bit k for objects[k]) seen at one of its samples, and those whose
  // shadow darkens one of its samples.
  UnsetVector<ObjectSet> seen;
  UnsetVector<ObjectSet> darkened;
  // Of a seed's street, what its pixels see and their truth (its `scene` the picture, objects
  // and coverages empty); none for the pass.
  std::shared_ptr<const StreetShot> street;
};

// The index in a frame's objects of the object of that id, if the frame holds it.
std::optional<std::size_t> objectindex(const Rendered& rendered, int id);

// A point of the scene where a picture of that size shows it, in its pixels (a pixel's centre at
// whole numbers). Here, so that every sample's test inlines it.
inline Point topicture(Point p, const PictureSize& size) {
  const double scale = size.scale();
  const Point seen = scale == 1.0 ? p : Point{(p.x + 0.5) * scale - 0.5, (p.y + 0.5) * scale - 0.5};
  return size.margin() == 0 ? seen : Point{seen.x + size.margin(), seen.y};
}

// The still background every frame is built on: at 160 x 120 the rendered background, shifted
// near the given values of rows 0 and 119 so that their mean over the five built-in frames is the
// background itself; at any other size, the rendered background as it is.
Image anchoredbackground(const Image& still, const PictureSize& size);

// The background plate: the anchored background rounded to 8 bits, no car, no noise.
Gray8 plate(const Image& anchored);

// Change-detection labels: 255 car (covered wholly by objects, one or several together), 170
// unknown (their anti-aliased outlines), 50 shadow (darkened, touched by none), 0 static
// background.
namespace label {
constexpr std::uint8_t still = 0;
constexpr std::uint8_t shadow = 50;
constexpr std::uint8_t unknown = 170;
constexpr std::uint8_t car = 255;
}  // namespace label
Gray8 labels(const Rendered& rendered);

// Instance labels, one 16-bit value a pixel: 0 where no object touches it, the object's id in
// the tracking sequence (in the pass 1 the car, 2 the van) where that object alone covers it
// wholly, and `unknown` where the change-detection labels say unknown (objects cover it in part)
// or where objects share it.
namespace instance {
constexpr std::uint16_t none = 0;
constexpr std::uint16_t car = 1;
constexpr std::uint16_t van = 2;
constexpr std::uint16_t unknown = 65535;
}  // namespace instance
std::vector<std::uint16_t> instances(const Rendered& rendered);

// The smallest box of whole pixels that holds every pixel where the frame's object k is seen, if
// it is seen anywhere.
std::optional<PixelBox> seenbox(const Rendered& rendered, std::size_t k);

// Where an object is, whether in view or not: the box of whole pixels its body touches, reaching
// beyond the picture where the object does, the fraction of its body inside the picture and not
// hidden by nearer objects (its visibility), and the fraction inside the picture, hidden or not.
// Of a seed's street, the box is that of the pixels whose centres see its solid (as though nothing
// stood nearer), its shares counted over those pixels, and its pose KITTI's.
struct ObjectExtent {
  int id;
  std::string_view kind;       // its kind's name, as scene.json says it
  std::string_view kittitype;  // KITTI's type for it
  int motclass;                // MOTChallenge's class
  PixelBox box;
  double visibility;
  double inpicture;
  std::optional<KittiPose> pose{};
};
// What of an object's extent is worked out: its box and its share in the picture alone (what a
// score of boxes needs), or how much of it is seen as well, which asks of every sample whether a
// nearer object hides it. Where it is not worked out, `visibility` is NaN.
enum class Extent { boxes, visibility };
// Every object in the scene in a frame, by id; with `inpictureonly`, those whose body may reach
// into the picture.
std::vector<ObjectExtent> objectextents(const Scene& scene, int frame, const Conditions& conditions,
                                        bool inpictureonly = false,
                                        Extent worked = Extent::visibility);
// Of a seed's street at a moment: each road user in the picture, by id.
std::vector<ObjectExtent> streetextents(const Street& street, double moment,
                                        const PictureSize& size,
                                        Extent worked = Extent::visibility);
// The objects the tracking truth holds in a frame: the pass's car and van in every frame, in view
// or not; of a seed's scene those in the picture.
std::vector<ObjectExtent> truthobjects(const Scene& scene, int frame, const Conditions& conditions,
                                       Extent worked = Extent::visibility);
// The same of a rendered frame of the scene: of a seed's street, each road user's visibility
// counted from the pixels its view gives it, rather than from a view made again.
std::vector<ObjectExtent> truthobjects(const Scene& scene, const Rendered& rendered,
                                       const Conditions& conditions);

// A vehicle as KITTI tracking's labels give it: its box clipped to the picture, in 0-based pixel
// coordinates with right - left its width (as KITTI's development kit and TrackEval take a box's
// overlap), and its levels of truncation (0 wholly in the picture, 1 in part, as the tracklets
// of KITTI's raw data number them) and occlusion (of its part in the picture: 0 fully visible, 1
// partly hidden, less than half of it, 2 largely, half or more). Nothing for a vehicle wholly
// out of the picture, which KITTI does not label.
struct KittiLabel {
  double left;
  double top;
  double right;
  double bottom;
  int truncated;
  int occluded;
};
std::optional<KittiLabel> kittilabel(const ObjectExtent& body, const PictureSize& size);

// Renders frames one at a time, in any order; the background, the same in every frame of a still
// camera, is worked out once, and each frame renders anew only the pixels its objects and their
// shadows may reach.
class Renderer {
 public:
  // What a render is for: the pictures (with what covers each pixel), or only what covers each
  // pixel, as a score needs it (scene and still left empty, the background never worked out).
  enum class Output { pictures, coverage };
  // Frames up to `horizon` hold their scene's objects (a seed's scene is drawn up to there).
  explicit Renderer(Conditions conditions = {}, Output output = Output::pictures,
                    int horizon = passlastframe);
  [[nodiscard]] Rendered render(int frame) const;
  // Several frames at once, their rows spread over the threads.
  [[nodiscard]] std::vector<Rendered> render(const std::vector<int>& frames) const;
  // What the camera delivers of a rendered frame.
  [[nodiscard]] Gray8 expose(const Rendered& rendered) const;
  // The road alone as the camera of frame `first` sees it: no vehicle in view, or of a seed's
  // street, none that moves (its parked ones stay).
  [[nodiscard]] Rendered road(const Rendered& first) const;
  // What the camera delivers of a frame with the sensor noise of frame `noiseframe`: of the road
  // alone, a frame from before the pass (noiseframe 0 or below, never a frame of the pass) for
  // background models to learn from.
  [[nodiscard]] Gray8 expose(const Rendered& rendered, int noiseframe) const;
  // The two together.
  [[nodiscard]] Gray8 exposeroad(const Rendered& first, int noiseframe) const;
  // The background a take's plate shows: the still one as the first frame's camera sees it.
  [[nodiscard]] Image background(const Rendered& first) const;
  [[nodiscard]] const Conditions& conditions() const { return conditions_; }
  // The scene it renders, drawn up to its horizon.
  [[nodiscard]] const Scene& scene() const { return scene_; }

 private:
  // A row of a frame; `edges` the trees' edge above each column of samples (treeline), as the
  // frame's camera sees them.
  void renderrow(Rendered& out, int row, const std::vector<double>& edges) const;
  // The trees' edge above each column of samples of a camera offset by `offset`: the same for
  // every row of a frame, so worked out once a frame.
  [[nodiscard]] std::vector<double> sampleedges(Point offset) const;
  // What a still camera's frames build on: the still background, anchored at 160 x 120.
  [[nodiscard]] const Image& anchored() const;

  // A frame of the seed's street.
  [[nodiscard]] Rendered renderstreet(int frame) const;

  Conditions conditions_;
  Scene scene_;
  // A seed's street without its road users that move (what a background model learns); none
  // for the pass, whose scene_ holds no street.
  std::shared_ptr<const Street> stillstreet_;
  Output output_;
  // The ground's grey at each sample, the same in each frame of a still camera; none for the
  // pass, a camera that turns, or a render without pictures.
  std::shared_ptr<const Backdrop> backdrop_;
  int supersampling_;
  std::vector<double> stilledges_;  // the trees' edge above each column of a still camera
  Image still_;                     // the background of a still camera
  Image anchored_;                  // at 160 x 120, the still background anchored (else empty)
};

// A frame rendered, and what the camera delivers of it.
struct Shot {
  Rendered rendered;
  Gray8 frame;
};

// Renders and exposes frames first to last a batch at a time and hands each frame, in any order
// within its batch, to `use` with the frame before it (none for the first; of the frame before a
// batch, only what covers its pixels and where things are, not its pictures); each frame exposed,
// its rendered scene values already let go (`rendered.scene` empty), once for each of
// `tasks` tasks, all on the threads at once; `afterbatch` (where given) is told how many frames
// are done after each batch, and can stop a long render there. A batch holds as many frames as
// there are threads, or fewer where frames are so large that they would take more than a few
// hundred megabytes: a take holds a few frames at a time, never all.
void shootinbatches(const Renderer& renderer, int first, int last, int tasks,
                    const std::function<void(const Shot* before, const Shot& shot, int task)>& use,
                    const std::function<void(int done)>& afterbatch = {});

// Consecutive frames of the scene, rendered and exposed, all held: for short takes.
struct Take {
  std::vector<Rendered> rendered;  // in frame order
  std::vector<Gray8> frames;       // what the camera delivers, one per rendered frame
};
Take shoot(int first, int last, const Conditions& conditions = {});

// True motion of each pixel from one frame to the next (render/motion.cpp). Known: pixels one
// object's body covers wholly in the first frame move with it, where no nearer object covers them
// in the second; pixels that no moving object or its shadow touches in either frame stay still.
// Unknown (unknownflow in both components): everything else (an object's anti-aliased edge, its
// shadow, road that an object covers in the second frame, a body a nearer one hides).
std::vector<Flow> truemotion(const Rendered& first, const Rendered& second);

// Occlusion from one frame to another (render/motion.cpp): 255 at a pixel of `from` where a scene
// point seen at one of its samples is hidden in `to` (behind a vehicle) or out of its view, 0
// where every one is seen there. A nearer object hides those behind it, and all hide the road;
// a shadow hides nothing. Exact at the renderer's samples; the frames need not be consecutive.
namespace occluded {
constexpr std::uint8_t no = 0;
constexpr std::uint8_t yes = 255;
}  // namespace occluded
Gray8 occlusion(const Rendered& from, const Rendered& to);

}  // namespace scene
