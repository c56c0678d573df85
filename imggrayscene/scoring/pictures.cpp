// What the pictures of a scoring are drawn in: a rendered frame as RGB, and the endpoint error's
// colour scale.
#include <algorithm>
#include <cmath>

#include "scoring/scoring.h"

namespace scene {

Rgb errorcolour(double error) {
  const double at = std::clamp(error / errorscaletop, 0.0, 1.0) * (viridisstops.size() - 1);
  const auto below = std::min(static_cast<std::size_t>(at), viridisstops.size() - 2);
  const double part = at - static_cast<double>(below);
  Rgb colour{};
  for (std::size_t c = 0; c < colour.size(); ++c) {
    const double low = viridisstops[below][c];
    const double high = viridisstops[below + 1][c];
    colour[c] = static_cast<std::uint8_t>(std::lround(low + part * (high - low)));
  }
  return colour;
}

std::vector<std::uint8_t> framepicture(const Renderer& renderer, const Rendered& rendered) {
  const Gray8 frame = renderer.expose(rendered);
  std::vector<std::uint8_t> rgb(frame.size() * 3);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, frame[i]);
  }
  return rgb;
}

}  // namespace scene
