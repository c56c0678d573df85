#include "render/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>

#include "png/jpeg.h"
#include "scene/noise.h"
#include "scene/objects.h"
#include "scene/scenery.h"
#include "support/parallel.h"

namespace scene {

namespace {

constexpr int defaultsupersampling = 8;

// The pixels of a picture that a footprint about `centre` may reach, seen from a camera looking
// at `offset`, with a pixel to spare each way.
PixelSpan pixelsunder(const Footprint& footprint, Point centre, Point offset,
                      const PictureSize& size) {
  Point low{centre.x, centre.y};
  Point high = low;
  for (const double u : {footprint.back, footprint.front}) {
    for (const double v : {footprint.top, footprint.bottom}) {
      const Point corner =
          topicture(fromcar({u, v}, {centre.x - offset.x, centre.y - offset.y}), size);
      low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
      high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
    }
  }
  return {static_cast<int>(std::floor(low.x)) - 1, static_cast<int>(std::floor(low.y)) - 1,
          static_cast<int>(std::ceil(high.x)) + 2, static_cast<int>(std::ceil(high.y)) + 2};
}

// The x of each of the n columns of samples of the pixel in `column`, seen from `offsetx`, into
// `xs`.
void pixelxs(const PictureSize& size, int column, int n, double offsetx, double* xs) {
  for (int sx = 0; sx < n; ++sx) {
    xs[sx] = samplecoordinate(column - size.margin(), sx, n, size.scale()) + offsetx;
  }
}

// The x of each column of samples of a picture seen from `offset`, the same for every row.
std::vector<double> samplexs(const PictureSize& size, int n, double offset) {
  std::vector<double> xs(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(n));
  for (int column = 0; column < size.width; ++column) {
    pixelxs(size, column, n, offset,
            &xs[static_cast<std::size_t>(column) * static_cast<std::size_t>(n)]);
  }
  return xs;
}

// The trees' edge above each of those x.
std::vector<double> treeedges(const std::vector<double>& xs, const Scenery& scenery) {
  std::vector<double> edges(xs.size());
  std::transform(xs.begin(), xs.end(), edges.begin(),
                 [&](double x) { return treeline(x, scenery); });
  return edges;
}

// The y of each of a pixel row's n rows of samples, seen from `offsety`.
std::vector<double> sampleys(int row, int n, double scale, double offsety) {
  std::vector<double> ys(static_cast<std::size_t>(n));
  for (int sy = 0; sy < n; ++sy) {
    ys[static_cast<std::size_t>(sy)] = samplecoordinate(row, sy, n, scale) + offsety;
  }
  return ys;
}

// The background along each of those rows of samples.
std::vector<BackgroundLine> samplelines(const std::vector<double>& ys, const Scenery& scenery) {
  std::vector<BackgroundLine> lines;
  lines.reserve(ys.size());
  std::transform(ys.begin(), ys.end(), std::back_inserter(lines),
                 [&](double y) { return BackgroundLine(y, scenery); });
  return lines;
}

// The background of the still camera, each pixel the mean of its samples; the rows worked out in
// parallel. `edges` the trees' edge above each column of samples.
Image stillbackground(const PictureSize& size, int n, const Scenery& scenery,
                      const std::vector<double>& edges) {
  Image still(size.pixelcount());
  const double scale = size.scale();
  // The samples' x, the same for every row.
  const std::vector<double> xs = samplexs(size, n, 0.0);
  parallelloop(static_cast<std::size_t>(size.height), [&](std::size_t rowindex) {
    const int row = static_cast<int>(rowindex);
    std::vector<BackgroundLine> lines = samplelines(sampleys(row, n, scale, 0.0), scenery);
    for (int column = 0; column < size.width; ++column) {
      double sum = 0.0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const auto k = static_cast<std::size_t>(column) * static_cast<std::size_t>(n) +
                         static_cast<std::size_t>(sx);
          sum += lines[static_cast<std::size_t>(sy)].at(xs[k], edges[k]);
        }
      }
      still[pixelat(column, row, size.width)] = sum / (n * n);
    }
  });
  return still;
}

}  // namespace

double samplecoordinate(int pixel, int sub, int n, double scale) {
  const double at = pixel - 0.5 + (sub + 0.5) / n;
  return scale == 1.0 ? at : (at + 0.5) / scale - 0.5;
}

int supersamplingat(const PictureSize& size) {
  return size.isdefault()
             ? defaultsupersampling
             : std::max(2, static_cast<int>(std::lround(defaultsupersampling / size.scale())));
}

namespace {

// Samples per pixel along each axis of a street's frame: 3 at 160 x 120, and at larger sizes as
// many per metre of the world, never fewer than 2.
int streetsamplesat(const PictureSize& size) {
  constexpr double at160 = 3.0;
  return std::max(2, static_cast<int>(std::lround(at160 / size.scale())));
}

// The street without the road users that move: its parked vehicles stay.
std::shared_ptr<const Street> stillof(const Street& street) {
  const World& world = street.world;
  auto still = std::make_shared<Street>(street);
  still->world.solids.clear();
  std::copy_if(world.solids.begin(), world.solids.end(), std::back_inserter(still->world.solids),
               [](const MovingSolid& solid) { return !solid.moves(); });
  return still;
}

}  // namespace

const WorldMotion& StreetShot::motionto(const StreetShot& other) const {
  const double then = other.moment();
  const std::lock_guard held(motionsheld_);
  for (const auto& [to, carried] : motions_) {
    if (to == then) {
      return *carried;
    }
  }
  motions_.emplace_back(
      then, std::make_unique<const WorldMotion>(scene::motion(
                street_->world, view_, then, other.street_ == street_ ? &other.view_ : nullptr)));
  return *motions_.back().second;
}

Renderer::Renderer(Conditions conditions, Output output, int horizon)
    : conditions_(std::move(conditions)),
      scene_(scenefor(conditions_, horizon)),
      stillstreet_(scene_.street != nullptr ? stillof(*scene_.street) : nullptr),
      output_(output),
      backdrop_(scene_.street != nullptr && output_ == Output::pictures
                    ? Backdrop::of(scene_.street->world, conditions_.size,
                                   streetsamplesat(conditions_.size))
                    : nullptr),
      supersampling_(supersamplingat(conditions_.size)),
      stilledges_(output_ == Output::pictures && scene_.street == nullptr
                      ? treeedges(samplexs(conditions_.size, supersampling_, 0.0), scene_.scenery)
                      : std::vector<double>()),
      still_(output_ == Output::pictures && scene_.street == nullptr
                 ? stillbackground(conditions_.size, supersampling_, scene_.scenery, stilledges_)
                 : Image()),
      anchored_(output_ == Output::pictures && scene_.street == nullptr &&
                        conditions_.size.isdefault()
                    ? anchoredbackground(still_, conditions_.size)
                    : Image()) {}

namespace {

// What one pixel's samples add up to.
struct PixelSums {
  double still = 0.0;
  double scene = 0.0;
  int covered = 0;
  int shaded = 0;
  ObjectSet seen = 0;
  ObjectSet darkened = 0;
};

// An object's shade at a sample, taking the road's grey to the camouflage's fraction.
double objectshade(double own, double camouflage, double roadgrey) {
  return camouflage == 0.0 ? own : own + (roadgrey - own) * camouflage;
}

ObjectSet bit(std::size_t k) { return ObjectSet{1} << k; }

// The objects that may reach a pixel, nearest first: each with its place in the frame's list.
struct Near {
  std::size_t index;
  const Placed* object;
  const ObjectKind* kind;
};
using NearObjects = std::vector<Near>;

// What lies at one sample of the scene: the nearest object on it (its shade), or the road under
// the light the objects' shadows leave it (the darkest of them).
struct SampleHit {
  Point at;
  double value;  // the object's shade (0 where no picture is drawn), or the light on the road
  ObjectSet seen;
  ObjectSet darkened;
};

// The truth alone needs no object's shade: which object covers a sample, and where shadow falls.
SampleHit hitat(Point at, const NearObjects& near, bool pictures, double camouflage,
                double roadgrey) {
  for (const Near& each : near) {
    const Point p = tocar(at.x, at.y, each.object->centre);
    if (insidebody(*each.kind, p)) {
      return {at, pictures ? objectshade(bodyshade(*each.object, p), camouflage, roadgrey) : 0.0,
              bit(each.index), 0};
    }
  }
  SampleHit road{at, 1.0, 0, 0};
  for (const Near& each : near) {
    const double factor = shadowfactor(each.object->shadow, tocar(at.x, at.y, each.object->centre));
    road.value = std::min(road.value, factor);
    road.darkened |= factor < 1.0 ? bit(each.index) : 0;
  }
  return road;
}

// Adds a sample to its pixel's sums, the road's level at it from `level` (asked only where the
// road shows, or where `still` wants the background's sum).
template <typename Level>
void addsample(const SampleHit& hit, Level level, bool still, PixelSums& sums) {
  const double open = still ? level(hit.at) : 0.0;
  sums.still += open;
  if (hit.seen != 0) {
    sums.scene += hit.value;
    ++sums.covered;
    sums.seen |= hit.seen;
    return;
  }
  sums.darkened |= hit.darkened;
  sums.scene += (still ? open : level(hit.at)) * hit.value;
  sums.shaded += hit.value < 1.0 ? 1 : 0;
}

}  // namespace

Rendered Renderer::renderstreet(int frame) const {
  const PictureSize& size = conditions_.size;
  const int samples = streetsamplesat(size);
  const World& world = scene_.street->world;
  const double moment = streetmoment(conditions_, frame);
  const bool pictures = output_ == Output::pictures;
  // A shutter open for a while draws the picture apart from the truth, which is its middle's.
  const bool blurred = pictures && conditions_.blur != 0.0;
  WorldFrame shot = shootworld(
      world, moment, size, samples,
      pictures && !blurred ? WorldFrame::Parts::both : WorldFrame::Parts::truth, backdrop_.get());
  if (blurred) {
    shot.picture = drawblurred(world, moment, conditions_.blur * conditions_.framestep, size,
                               samples, backdrop_.get());
  }
  Rendered out;
  out.frame = frame;
  out.offset = {0.0, 0.0};
  out.size = size;
  out.samples = samples * samples;
  out.scene = std::move(shot.picture);
  out.street = std::make_shared<const StreetShot>(scene_.street, std::move(shot.truth),
                                                  std::move(shot.view));
  return out;
}

std::vector<Rendered> Renderer::render(const std::vector<int>& frames) const {
  if (scene_.street != nullptr) {
    // Each frame's rows are spread over the threads.
    std::vector<Rendered> out(frames.size());
    std::transform(frames.begin(), frames.end(), out.begin(),
                   [&](int frame) { return renderstreet(frame); });
    return out;
  }
  const PictureSize& size = conditions_.size;
  const std::size_t count = size.pixelcount();
  std::vector<Rendered> out(frames.size());
  std::transform(frames.begin(), frames.end(), out.begin(), [&](int frame) {
    const Point offset = cameraoffset(conditions_, frame);
    // A shaken camera sees the background at other points than the still one.
    const bool shaken = offset.x != 0.0 || offset.y != 0.0;
    const bool pictures = output_ == Output::pictures;
    return Rendered{frame,
                    offset,
                    size,
                    supersampling_ * supersampling_,
                    pictures ? Image(count) : Image(),
                    pictures && shaken ? Image(count) : Image(),
                    placeobjects(scene_, conditions_, frame),
                    Coverage(count),
                    Coverage(count),
                    UnsetVector<ObjectSet>(count),
                    UnsetVector<ObjectSet>(count),
                    nullptr};
  });
  // The trees' edge above each column of samples: a still camera's worked out once, a shaken
  // one's once a frame (where the frame's background is drawn).
  std::vector<std::vector<double>> shakenedges(frames.size());
  parallelloop(frames.size(), [&](std::size_t k) {
    if (!out[k].still.empty()) {
      shakenedges[k] = sampleedges(out[k].offset);
    }
  });
  const auto rows = static_cast<std::size_t>(size.height);
  parallelloop(frames.size() * rows, [&](std::size_t k) {
    Rendered& frame = out[k / rows];
    renderrow(frame, static_cast<int>(k % rows),
              frame.still.empty() ? stilledges_ : shakenedges[k / rows]);
  });
  return out;
}

std::vector<double> Renderer::sampleedges(Point offset) const {
  return treeedges(samplexs(conditions_.size, supersampling_, offset.x), scene_.scenery);
}

Rendered Renderer::render(int frame) const {
  std::vector<Rendered> one = render(std::vector{frame});
  Rendered out = std::move(one.front());
  return out;
}

namespace {

// The pixels each object of a frame and its shadow may reach, of the objects that reach the row.
std::vector<std::pair<PixelSpan, Near>> spansinrow(const Rendered& rendered, int row) {
  std::vector<std::pair<PixelSpan, Near>> spans;
  for (std::size_t k = 0; k < rendered.objects.size(); ++k) {
    const Placed& object = rendered.objects[k];
    const PixelSpan span =
        pixelsunder(footprint(object), object.centre, rendered.offset, rendered.size);
    if (row >= span.top && row < span.bottom) {
      spans.push_back({span, {k, &object, &objectkinds()[object.kind]}});
    }
  }
  return spans;
}

// The objects of those spans that may reach pixel (column, row), nearest first.
void nearat(const std::vector<std::pair<PixelSpan, Near>>& spans, int column, int row,
            NearObjects& near) {
  near.clear();
  for (const auto& [span, each] : spans) {
    if (span.holds(column, row)) {
      near.push_back(each);
    }
  }
}

// A pixel's samples summed: `edges` the trees' edge above each of its n columns of samples and
// `lines` the background along its n rows of them, where the background is drawn (none where
// only what covers the pixel is wanted); `shaken` where the background's own sum is wanted too.
PixelSums sumsamples(const std::vector<SampleHit>& hits, const double* edges,
                     std::vector<BackgroundLine>* lines, int n, bool shaken) {
  PixelSums sums;
  const auto columns = static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < hits.size(); ++k) {
    addsample(
        hits[k],
        [&](Point at) {
          return lines != nullptr ? (*lines)[k / columns].at(at.x, edges[k % columns]) : 0.0;
        },
        shaken, sums);
  }
  return sums;
}

// The sum of the background's levels at a pixel's samples, in their order: `edges` the trees'
// edge above each of its n columns of samples and `xs` their x, `lines` the background along its
// n rows of them.
double backgroundsum(std::vector<BackgroundLine>& lines, const double* edges, const double* xs,
                     int n) {
  double sum = 0.0;
  for (int k = 0; k < n * n; ++k) {
    sum += lines[static_cast<std::size_t>(k / n)].at(xs[k % n], edges[k % n]);
  }
  return sum;
}

}  // namespace

void Renderer::renderrow(Rendered& out, int row, const std::vector<double>& edges) const {
  const PictureSize& size = conditions_.size;
  const Point offset = out.offset;
  // Where the camera shakes, every pixel is rendered anew; where it is still, its pixels out of
  // the objects' reach are its background. What covers a pixel needs no background level.
  const bool pictures = output_ == Output::pictures;
  const bool shaken = !out.still.empty();
  const int n = supersampling_;
  const std::vector<std::pair<PixelSpan, Near>> spans = spansinrow(out, row);
  const double scale = size.scale();
  NearObjects near;
  std::vector<SampleHit> hits(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  // The y of each row of the row's samples, and room for the x of a pixel's columns of them.
  const std::vector<double> ys = sampleys(row, n, scale, offset.y);
  std::vector<double> xs(static_cast<std::size_t>(n));
  std::vector<BackgroundLine> lines =
      pictures ? samplelines(ys, scene_.scenery) : std::vector<BackgroundLine>();
  // The row's truth, made unset, starts clear: nothing covers, shades or is seen at a pixel
  // until a sample says so.
  const auto clearrow = [&](auto& plane) {
    std::fill_n(plane.begin() + static_cast<std::ptrdiff_t>(pixelat(0, row, size.width)),
                size.width, 0);
  };
  clearrow(out.covered);
  clearrow(out.shaded);
  clearrow(out.seen);
  clearrow(out.darkened);
  for (int column = 0; column < size.width; ++column) {
    const std::size_t i = pixelat(column, row, size.width);
    nearat(spans, column, row, near);
    if (!shaken && near.empty()) {
      if (pictures) {
        out.scene[i] = still_[i];
      }
      continue;
    }
    pixelxs(size, column, n, offset.x, xs.data());
    if (shaken && near.empty()) {
      // Nothing reaches the pixel: the picture is the background the shaken camera sees, the same
      // sum of the same levels as the background's own.
      const double sum = backgroundsum(
          lines, &edges[static_cast<std::size_t>(column) * static_cast<std::size_t>(n)], xs.data(),
          n);
      out.scene[i] = sum / out.samples;
      out.still[i] = sum / out.samples;
      continue;
    }
    // Where nothing touches any sample of a still camera's pixel, it is the still background: the
    // same sum of the same levels, in the same order.
    bool untouched = !shaken;
    for (int k = 0; k < n * n; ++k) {
      hits[static_cast<std::size_t>(k)] =
          hitat({xs[static_cast<std::size_t>(k % n)], ys[static_cast<std::size_t>(k / n)]}, near,
                pictures, conditions_.camouflage, scene_.scenery.roadgrey());
      untouched = untouched && hits[static_cast<std::size_t>(k)].seen == 0 &&
                  hits[static_cast<std::size_t>(k)].value == 1.0;
    }
    if (untouched) {
      if (pictures) {
        out.scene[i] = still_[i];
      }
      continue;
    }
    const PixelSums sums =
        pictures ? sumsamples(
                       hits, &edges[static_cast<std::size_t>(column) * static_cast<std::size_t>(n)],
                       &lines, n, shaken)
                 : sumsamples(hits, nullptr, nullptr, n, false);
    if (pictures) {
      out.scene[i] = sums.scene / out.samples;
    }
    if (shaken) {
      out.still[i] = sums.still / out.samples;
    }
    out.covered[i] = static_cast<std::uint8_t>(sums.covered);
    out.shaded[i] = static_cast<std::uint8_t>(sums.shaded);
    out.seen[i] = sums.seen;
    out.darkened[i] = sums.darkened;
  }
}

const Image& Renderer::anchored() const { return anchored_.empty() ? still_ : anchored_; }

Image Renderer::background(const Rendered& first) const {
  if (scene_.street != nullptr) {
    return road(first).scene;
  }
  return first.still.empty() ? anchored() : anchoredbackground(first.still, conditions_.size);
}

namespace {

// The values each built-in frame (21 to 25) is given: row 0 columns 0 to 15, row 119 columns
// 152 to 159, and each frame's darkest and brightest level. The rest of the pass is not bound
// by them.

struct Anchor {
  int row;
  int column;
  std::array<int, framecount> levels;
};

// clang-format off
const std::array<Anchor, 24> anchors{{
    {0, 0, {21, 24, 21, 20, 24}},  {0, 1, {29, 24, 25, 20, 23}},  {0, 2, {26, 24, 25, 21, 22}},
    {0, 3, {30, 25, 21, 24, 22}},  {0, 4, {21, 26, 21, 26, 23}},  {0, 5, {27, 24, 23, 25, 23}},
    {0, 6, {25, 21, 22, 22, 22}},  {0, 7, {16, 18, 17, 18, 21}},  {0, 8, {36, 29, 27, 28, 33}},
    {0, 9, {35, 26, 33, 31, 32}},  {0, 10, {31, 27, 27, 27, 25}}, {0, 11, {32, 39, 33, 35, 36}},
    {0, 12, {54, 42, 40, 42, 41}}, {0, 13, {29, 26, 35, 37, 29}}, {0, 14, {66, 74, 69, 63, 71}},
    {0, 15, {46, 43, 50, 52, 41}},
    {119, 152, {106, 95, 93, 98, 98}},     {119, 153, {106, 93, 90, 92, 93}},
    {119, 154, {95, 85, 84, 91, 90}},      {119, 155, {147, 139, 139, 136, 137}},
    {119, 156, {192, 178, 175, 179, 179}}, {119, 157, {145, 129, 133, 131, 132}},
    {119, 158, {86, 73, 76, 70, 78}},      {119, 159, {96, 80, 84, 85, 88}},
}};
// clang-format on

constexpr std::array<int, framecount> darkest{12, 12, 10, 10, 12};
constexpr std::array<int, framecount> brightest{243, 242, 243, 243, 243};
// The rest of the pass keeps to the range of the built-in frames together.
constexpr int passdarkest = 10;
constexpr int passbrightest = 243;

bool isbuiltin(int frame) { return frame >= firstframe && frame <= lastframe; }

double anchormean(const Anchor& anchor) {
  return std::accumulate(anchor.levels.begin(), anchor.levels.end(), 0.0) / framecount;
}

}  // namespace

// Each frame's anchor level differs from the anchored background by sensor noise alone. The shift
// fades out over a few pixels, so the anchors blend into their surroundings.
Image anchoredbackground(const Image& still, const PictureSize& size) {
  if (!size.isdefault()) {
    return still;  // the given values are values of 160 x 120 pixels
  }
  std::array<double, width> shift0{};
  std::array<double, width> shift119{};
  std::size_t lastoftop = 0;          // the rightmost anchor of row 0
  std::size_t firstofbottom = width;  // the leftmost anchor of row 119
  for (const Anchor& anchor : anchors) {
    const auto column = static_cast<std::size_t>(anchor.column);
    const bool top = anchor.row == 0;
    (top ? shift0 : shift119)[column] =
        anchormean(anchor) - still[pixelat(anchor.column, anchor.row)];
    lastoftop = top ? std::max(lastoftop, column) : lastoftop;
    firstofbottom = top ? firstofbottom : std::min(firstofbottom, column);
  }
  constexpr std::array<double, 4> fade{1.0, 0.6, 0.3, 0.1};
  // Carry the shift at the inner end of each anchor run a few columns past it.
  for (std::size_t d = 1; d < fade.size(); ++d) {
    shift0[lastoftop + d] = shift0[lastoftop] * fade[d];
    shift119[firstofbottom - d] = shift119[firstofbottom] * fade[d];
  }
  Image anchored = still;
  for (std::size_t d = 0; d < fade.size(); ++d) {
    for (std::size_t c = 0; c < width; ++c) {
      anchored[d * width + c] += shift0[c] * fade[d];
      anchored[(height - 1 - d) * width + c] += shift119[c] * fade[d];
    }
  }
  return anchored;
}

namespace {

// What the camera delivers of a frame, built on the still background `anchored` where the camera
// is still, with the sensor noise of frame `noiseframe` (the frame's own but for the road alone
// before the pass, see exposeroad).
// The fog's level, and the scene row below which it thins out: its share falls in a straight
// line from the top of the picture (the farthest) to nothing at this row.
constexpr double foglevel = 200.0;
constexpr double rainlevel = 215.0;  // a streak of falling drops, lit by the sky
constexpr double fogclears = 150.0;

// In a street's world the fog thickens with the distance: half its share at fogreach metres,
// all of it in the sky (depth 0).
constexpr double fogreach = 60.0;
double streetfogshare(const Conditions& conditions, double depth) {
  return depth == 0.0 ? conditions.fog : conditions.fog * depth / (depth + fogreach);
}

// The share of the fog's level in a picture row seen from a camera looking at `offset`.
double fogshare(const Conditions& conditions, int row, double offset) {
  const double scene = (row + 0.5) / conditions.size.scale() - 0.5 + offset;
  return conditions.fog * std::clamp(1.0 - scene / fogclears, 0.0, 1.0);
}

// A codec's block artefacts: each 8 x 8 block of pixels (less at the right and bottom edges)
// keeps its mean rounded to steps of Q / 2, and each pixel its difference from that rounded to
// steps of Q, so that a block's levels differ by multiples of Q; within low to high.
void compressblocks(Gray8& picture, const PictureSize& size, int step, int low, int high) {
  constexpr int block = 8;
  const double q = step;
  for (int top = 0; top < size.height; top += block) {
    for (int left = 0; left < size.width; left += block) {
      const int bottom = std::min(size.height, top + block);
      const int right = std::min(size.width, left + block);
      long sum = 0;
      for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
          sum += picture[pixelat(column, row, size.width)];
        }
      }
      const double mean = static_cast<double>(sum) / ((bottom - top) * (right - left));
      const double base = q / 2.0 * std::round(mean / (q / 2.0));
      for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
          std::uint8_t& level = picture[pixelat(column, row, size.width)];
          const double kept = base + q * std::round((level - base) / q);
          level = static_cast<std::uint8_t>(std::clamp<long>(std::lround(kept), low, high));
        }
      }
    }
  }
}

// The sensor noise of a pixel in a frame: that of the 4:3 picture's pixel, where the picture is
// wider; the noise condition's at its strength.
int noiseof(const Conditions& conditions, int column, int row, int frame) {
  const int sensorcolumn = column - conditions.size.margin();
  const int drawn =
      conditions.noisedraws == 0
          ? sensornoise(sensorcolumn, row, frame)
          : strongnoise(sensorcolumn, row, frame, conditions.noisedraws, conditions.noisespan);
  return conditions.noisescale == 1.0
             ? drawn
             : static_cast<int>(std::lround(conditions.noisescale * drawn));
}

// A street camera's exposed level of a pixel whose light is `clean` grey levels, with its
// sensor's noise: shot noise, which grows with the light gathered, and read noise beside it, of
// variance 1.5^2 + clean / 25 (a deviation of 1.5 in the dark, 2.3 on the asphalt, 3.2 in the
// sky), as a small sensor's at a traffic camera's gain.
long streetexposed(const Conditions& conditions, double clean, int column, int row, int frame) {
  constexpr double read = 1.5;
  constexpr double levelsperelectron = 1.0 / 25.0;
  // As the daylight falls the camera's gain rises to make up for it, up to four times the day's:
  // the picture as bright until then, its read noise and each electron's share of a level as
  // much larger.
  constexpr double mostgain = 4.0;
  const double gain = std::min(mostgain, 1.0 / nightdaylight(conditions.night));
  const double level = clean * gain;
  const double deviation =
      std::sqrt(read * read * gain * gain + std::max(0.0, level) * levelsperelectron * gain);
  return std::lround(level + deviation * sensordraw(column - conditions.size.margin(), row, frame));
}

// A pixel's exposed level with its noise: a street camera's own sensor's where `streetsensor`,
// else the noise the conditions give.
long withnoise(const Conditions& conditions, bool streetsensor, double clean, int column, int row,
               int frame) {
  return streetsensor ? streetexposed(conditions, clean, column, row, frame)
                      : std::lround(clean) + noiseof(conditions, column, row, frame);
}

// A codec's loss, where the conditions give one: a seed's frame compressed on its own as JPEG by
// libjpeg and decoded, or the pass's blocks in steps of their levels.
void codec(Gray8& out, const Rendered& rendered, const Conditions& conditions, int low, int high) {
  const PictureSize& size = rendered.size;
  if (rendered.street != nullptr && conditions.jpegquality != 0) {
    out = decodejpeg(encodejpeg(size.width, size.height, out, conditions.jpegquality), size.width,
                     size.height);
  } else if (conditions.blockstep != 0) {
    compressblocks(out, size, conditions.blockstep, low, high);
  }
}

// The built-in frame's given pixels, at their given values.
void setanchors(Gray8& out, std::size_t frame) {
  for (const Anchor& anchor : anchors) {
    out[pixelat(anchor.column, anchor.row)] = static_cast<std::uint8_t>(anchor.levels.at(frame));
  }
}

// The share of the fog's level at a pixel: a street's thickens with the depth it sees, the pass's
// with its row.
double fogat(const Conditions& conditions, const Rendered& rendered, int row, std::size_t i) {
  if (conditions.fog == 0.0) {
    return 0.0;
  }
  return rendered.street != nullptr ? streetfogshare(conditions, rendered.street->view().depth[i])
                                    : fogshare(conditions, row, rendered.offset.y);
}

// A level seen through the weather: taken towards the fog's grey by its share, then towards
// the rain's by the share its streaks take.
double inweather(double level, double fog, double rain) {
  const double fogged = fog == 0.0 ? level : level + (foglevel - level) * fog;
  return rain == 0.0 ? fogged : fogged + (rainlevel - fogged) * rain;
}

// Rain falling before a street camera in the weather's fog: streaks of drops blurred by their
// fall over the exposure, slanting a little with the wind, each frame its own; their number a
// pixel for every 60 times the fog's share, each 6 to 16 pixels of 160 x 120 long. For each
// pixel, the share of its light the streaks over it take towards the rain's grey (up to 0.35).
std::vector<float> rainof(const Conditions& conditions, const PictureSize& size, int frame) {
  std::vector<float> rain;
  if (conditions.fog == 0.0) {
    return rain;
  }
  rain.assign(size.pixelcount(), 0.0F);
  constexpr double perstreak = 60.0;  // pixels
  constexpr double slant = 0.2;       // across for each pixel down
  constexpr float most = 0.35F;
  const auto streaks = static_cast<std::int32_t>(
      conditions.fog * static_cast<double>(size.pixelcount()) / perstreak);
  const double scale = size.scale();
  const auto seed = static_cast<std::uint32_t>(0x7a1U + static_cast<std::uint32_t>(frame));
  for (std::int32_t k = 0; k < streaks; ++k) {
    const double x = unit(k, 0, seed) * size.width;
    const double y = unit(k, 1, seed) * size.height;
    const double length = (6.0 + 10.0 * unit(k, 2, seed)) * scale;
    const auto opacity = static_cast<float>(0.1 + 0.2 * unit(k, 3, seed));
    const auto steps = static_cast<int>(std::ceil(length));
    for (int down = 0; down < steps; ++down) {
      const auto column = static_cast<int>(std::floor(x + slant * down));
      const auto row = static_cast<int>(std::floor(y + down));
      if (column >= 0 && column < size.width && row >= 0 && row < size.height) {
        float& share = rain[pixelat(column, row, size.width)];
        share = std::min(most, share + opacity);
      }
    }
  }
  return rain;
}

// The share of the light the lens passes at a pixel: 1 - the corners' loss times the square of
// the pixel's distance from the picture's centre, as a share of the centre's from a corner.
double vignette(double loss, const PictureSize& size, int column, int row) {
  if (loss == 0.0) {
    return 1.0;
  }
  const double halfwidth = size.width / 2.0;
  const double halfheight = size.height / 2.0;
  const double x = column + 0.5 - halfwidth;
  const double y = row + 0.5 - halfheight;
  return 1.0 - loss * (x * x + y * y) / (halfwidth * halfwidth + halfheight * halfheight);
}

Gray8 expose(const Rendered& rendered, const Image& still, const Image& anchored,
             const Conditions& conditions, int noiseframe) {
  const PictureSize& size = rendered.size;
  const bool builtin = rendered.street == nullptr && isbuiltin(rendered.frame) &&
                       noiseframe == rendered.frame && conditions.defaultexposure() &&
                       size.isdefault();
  const double light = lightof(conditions, rendered.frame);
  const auto frame = static_cast<std::size_t>(rendered.frame - firstframe);  // if built in
  const int low = builtin ? darkest.at(frame) : passdarkest;
  const int high = builtin ? brightest.at(frame) : passbrightest;
  // The car and its shadow cover only the open road: the anchored still is the background. A
  // shaken camera sees the background elsewhere, and a street's camera sees its world whole:
  // their scene is taken as it is.
  const bool shaken = !rendered.still.empty() || rendered.street != nullptr;
  // A street's camera has a sensor of its own, unless a condition gives the noise.
  const bool streetsensor = rendered.street != nullptr && conditions.noisedraws == 0;
  const double vignetting =
      conditions.vignetting.value_or(rendered.street != nullptr ? streetvignetting : 0.0);
  const std::vector<float> rain =
      rendered.street != nullptr ? rainof(conditions, size, noiseframe) : std::vector<float>();
  Gray8 out(size.pixelcount());
  forrows(
      static_cast<std::size_t>(size.height), size.pixelcount(),
      [&](std::size_t top, std::size_t end) {
        for (auto row = static_cast<int>(top); row < static_cast<int>(end); ++row) {
          for (int column = 0; column < size.width; ++column) {
            const std::size_t i = pixelat(column, row, size.width);
            const double scene =
                shaken ? rendered.scene[i] : anchored[i] + (rendered.scene[i] - still[i]);
            const double weathered = inweather(scene, fogat(conditions, rendered, row, i),
                                               rain.empty() ? 0.0 : static_cast<double>(rain[i]));
            const double clean = (light == 1.0 ? weathered : weathered * light) *
                                 vignette(vignetting, size, column, row);
            const long level = withnoise(conditions, streetsensor, clean, column, row, noiseframe);
            out[i] = static_cast<std::uint8_t>(std::clamp<long>(level, low, high));
          }
        }
      });
  codec(out, rendered, conditions, low, high);
  if (builtin) {
    setanchors(out, frame);  // the given values are given for the built-in frames only
  }
  return out;
}

}  // namespace

Gray8 Renderer::expose(const Rendered& rendered) const {
  return scene::expose(rendered, still_, anchored(), conditions_, rendered.frame);
}

Gray8 Renderer::expose(const Rendered& rendered, int noiseframe) const {
  return scene::expose(rendered, still_, anchored(), conditions_, noiseframe);
}

Rendered Renderer::road(const Rendered& first) const {
  Rendered road;
  road.frame = first.frame;
  road.offset = first.offset;
  road.size = first.size;
  road.samples = first.samples;
  if (scene_.street != nullptr) {
    // The still street from the same camera at the same moment.
    const double moment = streetmoment(conditions_, first.frame);
    // The same camera as the street's, so the same backdrop.
    WorldFrame shot =
        shootworld(stillstreet_->world, moment, first.size, streetsamplesat(first.size),
                   WorldFrame::Parts::both, backdrop_.get());
    road.scene = std::move(shot.picture);
    road.street = std::make_shared<const StreetShot>(stillstreet_, std::move(shot.truth),
                                                     std::move(shot.view));
    return road;
  }
  // The road as the first frame's camera sees it, no vehicle on it: a still camera's still
  // background (exposed on its anchored one), or the background a shaken camera saw.
  road.scene = first.still.empty() ? still_ : first.still;
  road.still = first.still;
  return road;
}

Gray8 Renderer::exposeroad(const Rendered& first, int noiseframe) const {
  return expose(road(first), noiseframe);
}

Gray8 plate(const Image& anchored) {
  Gray8 out(anchored.size());
  std::transform(anchored.begin(), anchored.end(), out.begin(), [](double level) {
    return static_cast<std::uint8_t>(std::clamp<long>(std::lround(level), 0, 255));
  });
  return out;
}

Gray8 labels(const Rendered& rendered) {
  if (rendered.street != nullptr) {
    return rendered.street->truth().labels;
  }
  const std::size_t count = rendered.size.pixelcount();
  Gray8 out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int covered = rendered.covered[i];
    if (covered == rendered.samples) {
      out[i] = label::car;
    } else if (covered > 0) {
      out[i] = label::unknown;
    } else if (rendered.shaded[i] > 0) {
      out[i] = label::shadow;
    } else {
      out[i] = label::still;
    }
  }
  return out;
}

std::optional<std::size_t> objectindex(const Rendered& rendered, int id) {
  const auto found = std::find_if(rendered.objects.begin(), rendered.objects.end(),
                                  [id](const Placed& object) { return object.id == id; });
  if (found == rendered.objects.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - rendered.objects.begin());
}

std::vector<std::uint16_t> instances(const Rendered& rendered) {
  if (rendered.street != nullptr) {
    return rendered.street->truth().instances;
  }
  const std::size_t count = rendered.size.pixelcount();
  std::vector<std::uint16_t> out(count, instance::none);
  for (std::size_t i = 0; i < count; ++i) {
    const ObjectSet seen = rendered.seen[i];
    if (rendered.covered[i] == rendered.samples && std::has_single_bit(seen)) {
      out[i] = static_cast<std::uint16_t>(
          rendered.objects[static_cast<std::size_t>(std::countr_zero(seen))].id);
    } else if (rendered.covered[i] > 0) {
      out[i] = instance::unknown;
    }
  }
  return out;
}

std::optional<PixelBox> seenbox(const Rendered& rendered, std::size_t k) {
  const PictureSize& size = rendered.size;
  const ObjectSet which = ObjectSet{1} << k;
  int left = size.width;
  int top = size.height;
  int right = -1;
  int bottom = -1;
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      if ((rendered.seen[pixelat(column, row, size.width)] & which) != 0) {
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
  }
  if (right < 0) {
    return std::nullopt;
  }
  return PixelBox{left, top, right - left + 1, bottom - top + 1};
}

namespace {

// The box of the pixels a body touches, from the same samples as the rendering, over every pixel
// it can reach, in view or not, and the fraction of its samples in view and not hidden.
template <typename Inside, typename Hidden>
ObjectExtent extent(Point centre, Point reach, const Conditions& conditions, int frame,
                    Inside inside, Hidden hidden) {
  const PictureSize& size = conditions.size;
  const Point offset = cameraoffset(conditions, frame);
  const int n = supersamplingat(size);
  const double scale = size.scale();
  const auto first = [](double at) { return static_cast<int>(std::floor(at)); };
  // In the picture's coordinates: where the camera sees the centre, and how far the body reaches.
  const Point seen = topicture({centre.x - offset.x, centre.y - offset.y}, size);
  const Point around{reach.x * scale, reach.y * scale};
  int left = first(seen.x + around.x);
  int top = first(seen.y + around.y);
  int right = first(seen.x - around.x);
  int bottom = first(seen.y - around.y);
  long samples = 0;
  long inview = 0;
  long inpicturesamples = 0;
  for (int row = first(seen.y - around.y); row <= first(seen.y + around.y); ++row) {
    for (int column = first(seen.x - around.x); column <= first(seen.x + around.x); ++column) {
      int covered = 0;
      int visible = 0;
      for (int k = 0; k < n * n; ++k) {
        // The same arithmetic as the rendering's, so that the same samples fall in the body.
        const double x = samplecoordinate(column - size.margin(), k % n, n, scale) + offset.x;
        const double y = samplecoordinate(row, k / n, n, scale) + offset.y;
        if (inside(x, y)) {
          ++covered;
          visible += hidden(x, y) ? 0 : 1;
        }
      }
      if (covered > 0) {
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
      samples += covered;
      const bool inpicture = column >= 0 && column < size.width && row >= 0 && row < size.height;
      inview += inpicture ? visible : 0;
      inpicturesamples += inpicture ? covered : 0;
    }
  }
  return {0,
          {},
          {},
          0,
          {left, top, right - left + 1, bottom - top + 1},
          static_cast<double>(inview) / static_cast<double>(samples),
          static_cast<double>(inpicturesamples) / static_cast<double>(samples)};
}

}  // namespace

namespace {

// The pixels whose centres see a solid, as though nothing stood nearer: the box of them (right
// and bottom inclusive), how many there are, and how many of them are in the picture. Counted
// within its extent, and past the picture's edges by at most the picture's own width and height.
struct Silhouette {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  long pixels = 0;
  long inpicture = 0;
};

// The pixels of a row whose rays meet one part of a solid, from `first` to `last` columns (none:
// first > last), within columns `left` to `right`: a part is a box, whose rays along a row meet
// it in one run, so the run is found from the columns' ends inwards and every pixel between
// its ends counted as met.
struct Run {
  int first = 0;
  int last = -1;
};

Run runof(const ReadyBox& part, const Camera& camera, int row, int left, int right) {
  ReadySolid box;
  box.boxes[0] = part;
  box.count = 1;
  const Vector3& origin = camera.pose().position;
  const auto meetsat = [&](int column) {
    return meets(box, origin, camera.rayat({column + 0.5, row + 0.5}));
  };
  Run run{left, right};
  while (run.first <= right && !meetsat(run.first)) {
    ++run.first;
  }
  if (run.first > right) {
    return {};
  }
  while (!meetsat(run.last)) {
    --run.last;
  }
  return run;
}

Silhouette silhouetteof(const Solid& solid, const Camera& camera, const PictureExtent& extent,
                        const PictureSize& size) {
  // The pixels whose centres (c + 0.5, r + 0.5) lie within an extent, and within the picture's
  // width and height past its edges.
  const auto firstwithin = [](double edge, int least) {
    return std::max(static_cast<int>(std::ceil(edge - 0.5)), least);
  };
  const auto lastwithin = [](double edge, int most) {
    return std::min(static_cast<int>(std::floor(edge - 0.5)), most);
  };
  const int left = firstwithin(extent.left, -size.width);
  const int right = lastwithin(extent.right, 2 * size.width - 1);
  const int top = firstwithin(extent.top, -size.height);
  const int bottom = lastwithin(extent.bottom, 2 * size.height - 1);
  const ReadySolid rays = ready(solid);
  // Each part's extent, within the solid's.
  const SolidParts parts = partsof(solid);
  std::array<std::optional<PictureExtent>, 3> partextents{};
  for (std::size_t k = 0; k < parts.count; ++k) {
    partextents.at(k) = pictureextent(parts.boxes.at(k), camera);
  }
  Silhouette out{right + 1, bottom + 1, left - 1, top - 1, 0, 0};
  std::array<Run, 3> runs{};
  for (int row = top; row <= bottom; ++row) {
    // The row's runs of each part, and their union, counted a column at a time where they meet.
    int first = right + 1;
    int last = left - 1;
    for (std::size_t k = 0; k < parts.count; ++k) {
      const std::optional<PictureExtent>& part = partextents.at(k);
      Run& run = runs.at(k);
      run = {};
      if (!part || row < firstwithin(part->top, top) || row > lastwithin(part->bottom, bottom)) {
        continue;
      }
      run = runof(rays.boxes.at(k), camera, row, firstwithin(part->left, left),
                  lastwithin(part->right, right));
      if (run.first <= run.last) {
        first = std::min(first, run.first);
        last = std::max(last, run.last);
      }
    }
    if (first > last) {
      continue;
    }
    out.left = std::min(out.left, first);
    out.right = std::max(out.right, last);
    out.top = std::min(out.top, row);
    out.bottom = std::max(out.bottom, row);
    const bool inrows = row >= 0 && row < size.height;
    for (int column = first; column <= last; ++column) {
      const bool met =
          std::any_of(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(parts.count),
                      [&](const Run& run) { return column >= run.first && column <= run.last; });
      if (met) {
        ++out.pixels;
        out.inpicture += inrows && column >= 0 && column < size.width ? 1 : 0;
      }
    }
  }
  return out;
}

bool reachespicture(const PictureExtent& extent, const PictureSize& size) {
  return extent.right >= 0.0 && extent.left <= size.width && extent.bottom >= 0.0 &&
         extent.top <= size.height;
}

// How many pixels of a view of the world see each solid (by its place in the world's list).
std::vector<long> seenpixels(const World& world, const WorldView& sees) {
  std::vector<long> seen(world.solids.size());
  // Counted a run of pixels at a time: a row crosses a solid in one run.
  std::uint16_t run = 0;
  long length = 0;
  const auto endrun = [&] {
    if (const MovingSolid* solid = solidof(world, run)) {
      seen[static_cast<std::size_t>(solid - world.solids.data())] += length;
    }
  };
  for (const std::uint16_t id : sees.ids) {
    if (id != run) {
      endrun();
      run = id;
      length = 0;
    }
    ++length;
  }
  endrun();
  return seen;
}

// A solid's extent where it stands at a moment, if its silhouette reaches into the picture; its
// visibility from the pixels that see it, where counted (else NaN).
std::optional<ObjectExtent> extentof(const MovingSolid& solid, double moment, const Camera& camera,
                                     const PictureSize& size, std::optional<long> seen) {
  if (moment < solid.arrives || moment >= solid.departs) {
    return std::nullopt;
  }
  const Solid now = solid.at(moment);
  const std::optional<PictureExtent> extent = pictureextent(now, camera);
  if (!extent || !reachespicture(*extent, size)) {
    return std::nullopt;
  }
  const Silhouette shape = silhouetteof(now, camera, *extent, size);
  if (shape.inpicture == 0) {
    return std::nullopt;
  }
  const KindSize& kind = kindsize(now.shape);
  const auto pixels = static_cast<double>(shape.pixels);
  return ObjectExtent{
      solid.id,
      kind.name,
      kind.kittitype,
      kind.motclass,
      {shape.left, shape.top, shape.right - shape.left + 1, shape.bottom - shape.top + 1},
      seen ? static_cast<double>(*seen) / pixels : std::numeric_limits<double>::quiet_NaN(),
      static_cast<double>(shape.inpicture) / pixels,
      kittipose(now, camera)};
}

}  // namespace

namespace {

// Of each road user in the picture, its extent; its visibility from the pixels `seen` counts
// for it, where given.
std::vector<ObjectExtent> streetextentsfrom(const Street& street, double moment,
                                            const PictureSize& size,
                                            const std::vector<long>& seen) {
  const World& world = street.world;
  const Camera camera = world.cameraat(moment);
  std::vector<std::optional<ObjectExtent>> found(world.solids.size());
  parallelloop(world.solids.size(), [&](std::size_t k) {
    found[k] = extentof(world.solids[k], moment, camera, size,
                        seen.empty() ? std::nullopt : std::optional<long>(seen[k]));
  });
  std::vector<ObjectExtent> extents;
  for (const std::optional<ObjectExtent>& each : found) {
    if (each) {
      extents.push_back(*each);
    }
  }
  std::sort(extents.begin(), extents.end(),
            [](const ObjectExtent& a, const ObjectExtent& b) { return a.id < b.id; });
  return extents;
}

}  // namespace

std::vector<ObjectExtent> streetextents(const Street& street, double moment,
                                        const PictureSize& size, Extent worked) {
  if (worked != Extent::visibility) {
    return streetextentsfrom(street, moment, size, {});
  }
  const WorldView sees = view(street.world, moment, size);
  return streetextentsfrom(street, moment, size, seenpixels(street.world, sees));
}

std::vector<ObjectExtent> objectextents(const Scene& scene, int frame, const Conditions& conditions,
                                        bool inpictureonly, Extent worked) {
  if (scene.street != nullptr) {
    return streetextents(*scene.street, streetmoment(conditions, frame), conditions.size, worked);
  }
  const std::vector<Placed> objects = placeobjects(scene, conditions, frame);
  const PictureSize& size = conditions.size;
  const Point offset = cameraoffset(conditions, frame);
  std::vector<ObjectExtent> extents;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const Placed& object = objects[k];
    const Point span = bodyhalfspan(objectkinds()[object.kind]);
    const Point reach{span.x + 1.0, span.y + 1.0};
    const Point seen = topicture({object.centre.x - offset.x, object.centre.y - offset.y}, size);
    const double scale = size.scale();
    if (inpictureonly &&
        (seen.x + reach.x * scale < -1.0 || seen.x - reach.x * scale > size.width ||
         seen.y + reach.y * scale < -1.0 || seen.y - reach.y * scale > size.height)) {
      continue;  // nowhere near the picture
    }
    const auto nearer = objects.begin() + static_cast<std::ptrdiff_t>(k);
    ObjectExtent body = extent(
        object.centre, reach, conditions, frame,
        [&](double x, double y) { return onobject(object, x, y); },
        [&](double x, double y) {
          return worked == Extent::visibility &&
                 std::any_of(objects.begin(), nearer,
                             [&](const Placed& other) { return onobject(other, x, y); });
        });
    if (worked == Extent::boxes) {
      body.visibility = std::numeric_limits<double>::quiet_NaN();
    }
    const ObjectKind& kind = objectkinds()[object.kind];
    body.id = object.id;
    body.kind = kind.name;
    body.kittitype = kind.kittitype;
    body.motclass = kind.motclass;
    extents.push_back(body);
  }
  std::sort(extents.begin(), extents.end(),
            [](const ObjectExtent& a, const ObjectExtent& b) { return a.id < b.id; });
  return extents;
}

std::vector<ObjectExtent> truthobjects(const Scene& scene, int frame, const Conditions& conditions,
                                       Extent worked) {
  std::vector<ObjectExtent> extents =
      objectextents(scene, frame, conditions, conditions.seed != 0, worked);
  if (conditions.seed != 0) {
    std::erase_if(extents, [](const ObjectExtent& body) { return body.inpicture == 0.0; });
  }
  return extents;
}

std::vector<ObjectExtent> truthobjects(const Scene& scene, const Rendered& rendered,
                                       const Conditions& conditions) {
  if (rendered.street == nullptr) {
    return truthobjects(scene, rendered.frame, conditions);
  }
  const StreetShot& shot = *rendered.street;
  std::vector<ObjectExtent> extents = streetextentsfrom(shot.street(), shot.moment(), rendered.size,
                                                        seenpixels(shot.world(), shot.view()));
  std::erase_if(extents, [](const ObjectExtent& body) { return body.inpicture == 0.0; });
  return extents;
}

std::optional<KittiLabel> kittilabel(const ObjectExtent& body, const PictureSize& size) {
  if (body.inpicture == 0.0) {
    return std::nullopt;
  }
  const PixelBox& box = body.box;
  const double hidden = 1.0 - body.visibility / body.inpicture;
  return KittiLabel{static_cast<double>(std::max(box.left, 0)),
                    static_cast<double>(std::max(box.top, 0)),
                    static_cast<double>(std::min(box.left + box.width, size.width)),
                    static_cast<double>(std::min(box.top + box.height, size.height)),
                    body.inpicture == 1.0 ? 0 : 1,
                    hidden <= 0.0  ? 0
                    : hidden < 0.5 ? 1
                                   : 2};
}

namespace {

// How many frames a batch holds: one for every two threads, within the memory a batch may take.
// Two batches are in flight at once, one rendered while the other's files are written; the
// take's first batch and its last one's files have nothing beside them, so small batches keep
// the threads busy longest (at 640 x 480, one a thread made a seed's take 4 % slower, two a
// thread 10 %).
std::size_t batchframes(const PictureSize& size) {
  // A frame in flight: its scene (and a shaken camera's still) in doubles, two coverages and two
  // sets of objects, the exposed frame, its motion field, and the pictures being encoded.
  constexpr std::size_t bytesperpixel = 8 + 8 + 2 + 8 + 1 + 8 + 8;
  constexpr std::size_t batchbytes = std::size_t{384} << 20U;
  const std::size_t fits = batchbytes / (size.pixelcount() * bytesperpixel);
  return std::clamp<std::size_t>(fits, 1, std::max<std::size_t>(1, threads() / 2));
}

}  // namespace

void shootinbatches(const Renderer& renderer, int first, int last, int tasks,
                    const std::function<void(const Shot* before, const Shot& shot, int task)>& use,
                    const std::function<void(int done)>& afterbatch) {
  const std::size_t batch = batchframes(renderer.conditions().size);
  const auto framesfrom = [&](int start) {
    const auto count =
        std::min(batch, static_cast<std::size_t>(last) - static_cast<std::size_t>(start) + 1);
    std::vector<int> frames(count);
    std::iota(frames.begin(), frames.end(), start);
    return frames;
  };
  std::optional<Shot> carried;  // the last frame of the batch before
  std::vector<Rendered> next = renderer.render(framesfrom(first));
  for (int start = first; start <= last;) {
    std::vector<Rendered> rendered;
    rendered.swap(next);  // next is rendered afresh below
    const std::size_t count = rendered.size();
    std::vector<Shot> shots(count);
    parallelloop(count, [&](std::size_t k) {
      shots[k].rendered = std::move(rendered[k]);
      shots[k].frame = renderer.expose(shots[k].rendered);
      // The exposed frame is all the files need of the scene's values: their memory goes to the
      // next batch, rendered meanwhile.
      shots[k].rendered.scene = Image();
    });
    // The next batch rendered (the first item, so that it starts first) while this one's files
    // are written.
    const int nextstart = start + static_cast<int>(count);
    const std::size_t rendering = nextstart <= last ? 1 : 0;
    const auto pertask = static_cast<std::size_t>(tasks);
    parallelloop(rendering + count * pertask, [&](std::size_t item) {
      if (item < rendering) {
        next = renderer.render(framesfrom(nextstart));
        return;
      }
      const std::size_t k = (item - rendering) / pertask;
      const Shot* before = k > 0 ? &shots[k - 1] : (carried ? &*carried : nullptr);
      use(before, shots[k], static_cast<int>((item - rendering) % pertask));
    });
    // What the next batch's first frame needs of this one: where things are, not the pictures.
    carried = std::move(shots.back());
    carried->rendered.still = Image();
    carried->frame = Gray8();
    start = nextstart;
    if (afterbatch) {
      afterbatch(start - first);
    }
  }
}

Take shoot(int first, int last, const Conditions& conditions) {
  Take take;
  const Renderer renderer(conditions);
  const auto count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  std::vector<int> frames(count);
  std::iota(frames.begin(), frames.end(), first);
  take.rendered = renderer.render(frames);
  take.frames.resize(count);
  parallelloop(count, [&](std::size_t k) { take.frames[k] = renderer.expose(take.rendered[k]); });
  return take;
}

}  // namespace scene
