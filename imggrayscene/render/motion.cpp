// The true motion of every pixel between two rendered frames, from the renderer's own coverage.
#include <cmath>

#include "render/render.h"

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

}  // namespace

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
