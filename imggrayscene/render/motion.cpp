// The true motion of every pixel between two rendered frames, from the renderer's own coverage,
// and which of a frame's pixels show points that the other frame does not.
#include <algorithm>
#include <cmath>

#include "render/render.h"
#include "scene/scenery.h"

namespace scene {

namespace {

// Whether `test` holds, in the frame `second`, for the pixels around where a point of pixel
// (column, row) goes by (dx, dy); where it leaves the picture, it does.
template <typename Test>
bool holdsthere(const Rendered& second, int column, int row, double dx, double dy, Test test) {
  const PictureSize& size = second.size;
  const double x = column + dx;
  const double y = row + dy;
  const auto left = static_cast<int>(std::floor(x));
  const auto top = static_cast<int>(std::floor(y));
  for (int r = top; r <= top + 1; ++r) {
    for (int c = left; c <= left + 1; ++c) {
      const bool inview = c >= 0 && c < size.width && r >= 0 && r < size.height;
      if (inview && (c == left || x != left) && (r == top || y != top) &&
          !test(second, pixelat(c, r, size.width))) {
        return false;
      }
    }
  }
  return true;
}

// The pixels a vehicle touches in a rendered frame, moved by (dx, dy) pixels and grown by a
// margin; empty where none is touched.
PixelSpan vehiclepixels(const Rendered& rendered, double dx, double dy, int margin) {
  const PictureSize& size = rendered.size;
  PixelSpan rect{size.width, size.height, 0, 0};
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      const std::size_t i = pixelat(column, row, size.width);
      if (rendered.car[i] != 0 || (!rendered.van.empty() && rendered.van[i] != 0)) {
        rect = {std::min(rect.left, column), std::min(rect.top, row),
                std::max(rect.right, column + 1), std::max(rect.bottom, row + 1)};
      }
    }
  }
  if (rect.left >= rect.right) {
    return {0, 0, 0, 0};
  }
  return {static_cast<int>(std::floor(rect.left + dx)) - margin,
          static_cast<int>(std::floor(rect.top + dy)) - margin,
          static_cast<int>(std::ceil(rect.right + dx)) + margin,
          static_cast<int>(std::ceil(rect.bottom + dy)) + margin};
}

// Whether the scene point (x, y) of frame `from` is hidden in frame `to` or out of its view.
bool pointoccluded(double x, double y, const Rendered& from, const Rendered& to) {
  const bool traffic = !from.van.empty();
  Point there{x, y};
  bool hidden = false;
  if (insidecar(tocar(x, y, from.centre))) {
    there = {x + to.centre.x - from.centre.x, y + to.centre.y - from.centre.y};
  } else if (traffic && insidevan(tocar(x, y, from.vancentre))) {
    there = {x + to.vancentre.x - from.vancentre.x, y + to.vancentre.y - from.vancentre.y};
    hidden = insidecar(tocar(there.x, there.y, to.centre));
  } else {
    hidden = insidecar(tocar(x, y, to.centre)) || (traffic && insidevan(tocar(x, y, to.vancentre)));
  }
  const Point at = topicture({there.x - to.offset.x, there.y - to.offset.y}, to.size);
  const bool inview =
      at.x >= -0.5 && at.x < to.size.width - 0.5 && at.y >= -0.5 && at.y < to.size.height - 0.5;
  return hidden || !inview;
}

}  // namespace

Gray8 occlusion(const Rendered& from, const Rendered& to) {
  const PictureSize& size = from.size;
  const double scale = size.scale();
  const auto n = static_cast<int>(std::lround(std::sqrt(from.samples)));
  // Only a pixel near a vehicle in either frame, or near the picture's edge where the camera
  // moves, can show a point the other frame does not: the rest are seen in both.
  const double shiftx = (to.offset.x - from.offset.x) * scale;
  const double shifty = (to.offset.y - from.offset.y) * scale;
  const PixelSpan here = vehiclepixels(from, 0.0, 0.0, 2);
  const PixelSpan there = vehiclepixels(to, shiftx, shifty, 2);
  const int edge = static_cast<int>(std::ceil(std::max(std::fabs(shiftx), std::fabs(shifty)))) +
                   (shiftx != 0.0 || shifty != 0.0 ? 2 : 0);
  const PixelSpan inner{edge, edge, size.width - edge, size.height - edge};
  Gray8 mask(size.pixelcount(), occluded::no);
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      if (inner.holds(column, row) && !here.holds(column, row) && !there.holds(column, row)) {
        continue;
      }
      bool any = false;
      for (int sy = 0; sy < n && !any; ++sy) {
        for (int sx = 0; sx < n && !any; ++sx) {
          any =
              pointoccluded(samplecoordinate(column - size.margin(), sx, n, scale) + from.offset.x,
                            samplecoordinate(row, sy, n, scale) + from.offset.y, from, to);
        }
      }
      mask[pixelat(column, row, size.width)] = any ? occluded::yes : occluded::no;
    }
  }
  return mask;
}

std::vector<Flow> truemotion(const Rendered& first, const Rendered& second) {
  const PictureSize& size = first.size;
  std::vector<Flow> flow(size.pixelcount());
  // The background moves by the camera's shake alone; the car and the van, which move without
  // turning, by the move of their centres as well. In the picture's pixels: the scene's, scaled.
  const double scale = size.scale();
  const double camerax = (first.offset.x - second.offset.x) * scale;
  const double cameray = (first.offset.y - second.offset.y) * scale;
  const Flow stillmotion{static_cast<float>(camerax), static_cast<float>(cameray)};
  const double carx = (second.centre.x - first.centre.x) * scale + camerax;
  const double cary = (second.centre.y - first.centre.y) * scale + cameray;
  const Flow carmotion{static_cast<float>(carx), static_cast<float>(cary)};
  const bool van = !first.van.empty();
  const double vanx = (second.vancentre.x - first.vancentre.x) * scale + camerax;
  const double vany = (second.vancentre.y - first.vancentre.y) * scale + cameray;
  const Flow vanmotion{static_cast<float>(vanx), static_cast<float>(vany)};
  // Whether nothing moving touches a pixel: neither vehicle nor the shadow.
  const auto open = [van](const Rendered& rendered, std::size_t i) {
    return rendered.car[i] == 0 && rendered.shaded[i] == 0 && (!van || rendered.van[i] == 0);
  };
  const auto uncovered = [](const Rendered& rendered, std::size_t i) {
    return rendered.car[i] == 0;
  };
  // While the car stands, all but the van stands with it: the pixels of its outline and of its
  // shadow, which move with nothing else, move exactly as the background does.
  const bool carstands = first.centre.x == second.centre.x && first.centre.y == second.centre.y;
  const auto novan = [van](const Rendered& rendered, std::size_t i) {
    return !van || rendered.van[i] == 0;
  };
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      const std::size_t i = pixelat(column, row, size.width);
      if (first.car[i] == first.samples) {
        flow[i] = carmotion;
      } else if (van && first.van[i] == first.samples &&
                 holdsthere(second, column, row, vanx, vany, uncovered)) {
        flow[i] = vanmotion;  // where the car does not hide it in the second frame
      } else if ((open(first, i) && holdsthere(second, column, row, camerax, cameray, open)) ||
                 (carstands && novan(first, i) &&
                  holdsthere(second, column, row, camerax, cameray, novan))) {
        flow[i] = stillmotion;
      } else {
        flow[i] = {unknownflow, unknownflow};
      }
    }
  }
  return flow;
}

}  // namespace scene
