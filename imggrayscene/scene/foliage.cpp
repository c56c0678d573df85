#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "scene/noise.h"
#include "scene/world.h"

namespace scene {

namespace {

constexpr double square = 2.0;  // metres, a side of the grid's squares
constexpr std::uint32_t leafyrim = 260U;

// The squares a span of the grid from `low` to `high` (metres, the grid's edge at 0) covers.
std::pair<std::size_t, std::size_t> squaresover(double low, double high) {
  return {static_cast<std::size_t>(std::max(0.0, std::floor(low / square))),
          static_cast<std::size_t>(std::max(0.0, std::floor(high / square)))};
}

}  // namespace

Foliage::Foliage(std::vector<Shrub> shrubs, const Wind& wind)
    : shrubs_(std::move(shrubs)),
      wind_(wind),
      windcos_(steadycos(wind.heading)),
      windsin_(steadysin(wind.heading)) {
  if (shrubs_.empty()) {
    return;
  }
  double right = shrubs_.front().centre.x;
  double bottom = shrubs_.front().centre.y;
  left_ = right;
  top_ = bottom;
  for (const Shrub& shrub : shrubs_) {
    left_ = std::min(left_, shrub.centre.x - shrub.radius);
    top_ = std::min(top_, shrub.centre.y - shrub.radius);
    right = std::max(right, shrub.centre.x + shrub.radius);
    bottom = std::max(bottom, shrub.centre.y + shrub.radius);
  }
  columns_ = squaresover(0.0, right - left_).second + 1;
  rows_ = squaresover(0.0, bottom - top_).second + 1;
  // Counted, then filled: each square's shrubs in the list's order.
  std::vector<std::vector<std::uint16_t>> lists(columns_ * rows_);
  for (std::size_t k = 0; k < shrubs_.size(); ++k) {
    const Shrub& shrub = shrubs_[k];
    const auto [firstcolumn, lastcolumn] =
        squaresover(shrub.centre.x - shrub.radius - left_, shrub.centre.x + shrub.radius - left_);
    const auto [firstrow, lastrow] =
        squaresover(shrub.centre.y - shrub.radius - top_, shrub.centre.y + shrub.radius - top_);
    for (std::size_t row = firstrow; row <= lastrow; ++row) {
      for (std::size_t column = firstcolumn; column <= lastcolumn; ++column) {
        lists[row * columns_ + column].push_back(static_cast<std::uint16_t>(k));
      }
    }
  }
  starts_.reserve(lists.size() + 1);
  for (const std::vector<std::uint16_t>& list : lists) {
    starts_.push_back(static_cast<std::uint32_t>(members_.size()));
    members_.insert(members_.end(), list.begin(), list.end());
  }
  starts_.push_back(static_cast<std::uint32_t>(members_.size()));
}

const std::uint16_t* Foliage::squareof(Point p, const std::uint16_t*& end) const {
  end = nullptr;
  if (columns_ == 0 || p.x < left_ || p.y < top_) {
    return nullptr;
  }
  const auto column = static_cast<std::size_t>((p.x - left_) / square);
  const auto row = static_cast<std::size_t>((p.y - top_) / square);
  if (column >= columns_ || row >= rows_) {
    return nullptr;
  }
  const std::size_t cell = row * columns_ + column;
  end = members_.data() + starts_[cell + 1];
  return members_.data() + starts_[cell];
}

Foliage::Moment::Moment(const Foliage& foliage, double moment)
    : foliage_(&foliage), phases_(foliage.shrubs_.size()) {
  const double rate = foliage.wind_.rate;
  for (std::size_t k = 0; k < phases_.size(); ++k) {
    const double phase = foliage.shrubs_[k].phase;
    const double along = rate * moment + phase;
    const double across = 1.7 * rate * moment + 2.0 * phase;
    phases_[k] = {steadysin(along), steadycos(along), steadysin(across), steadycos(across)};
  }
}

template <bool withslope>
Foliage::Sway Foliage::Moment::swayof(Point p) const {
  const Foliage& foliage = *foliage_;
  const std::uint16_t* end = nullptr;
  const std::uint16_t* each = foliage.squareof(p, end);
  const double c = foliage.windcos_;
  const double s = foliage.windsin_;
  // Along and across the wind, and their slopes by x and y.
  double along = 0.0;
  double across = 0.0;
  double alongx = 0.0;
  double alongy = 0.0;
  double acrossx = 0.0;
  double acrossy = 0.0;
  bool within = false;
  // sin(x - w) as sin x cos w - cos x sin w: the gusts' wave w once, each shrub's phase once a
  // moment.
  constexpr double wavenumber = 2.0 * std::numbers::pi / 3.0;  // the gusts' wave of 3 m
  double wavesin = 0.0;
  double wavecos = 1.0;
  for (; each != end; ++each) {
    const Shrub& shrub = foliage.shrubs_[*each];
    const double dx = p.x - shrub.centre.x;
    const double dy = p.y - shrub.centre.y;
    const double radius2 = shrub.radius * shrub.radius;
    const double out = (dx * dx + dy * dy) / radius2;
    if (out >= 1.0) {
      continue;
    }
    if (!within) {
      // The gusts travel with the wind.
      const double wave = wavenumber * (p.x * c + p.y * s);
      wavesin = steadysin(wave);
      wavecos = steadycos(wave);
      within = true;
    }
    const double reach = foliage.wind_.reach;
    const double weight = (1.0 - out) * (1.0 - out) * reach;
    const std::array<double, 4>& phase = phases_[*each];
    const double alongsin = phase[0] * wavecos - phase[1] * wavesin;
    const double acrosssin = phase[2] * wavecos - phase[3] * wavesin;
    along += weight * alongsin;
    across += weight / 3.0 * acrosssin;
    if constexpr (!withslope) {
      continue;
    }
    // d weight / dp = -4 (1 - out) reach (p - centre) / radius^2; the slope of sin(x - w) by w,
    // -cos(x - w).
    const double fall = -4.0 * (1.0 - out) * reach / radius2;
    const double alongcos = phase[1] * wavecos + phase[0] * wavesin;
    const double acrosscos = phase[3] * wavecos + phase[2] * wavesin;
    alongx += fall * dx * alongsin - weight * alongcos * wavenumber * c;
    alongy += fall * dy * alongsin - weight * alongcos * wavenumber * s;
    acrossx += (fall * dx * acrosssin - weight * acrosscos * wavenumber * c) / 3.0;
    acrossy += (fall * dy * acrosssin - weight * acrosscos * wavenumber * s) / 3.0;
  }
  // Turned from the wind's frame into the ground's.
  return {{along * c - across * s, along * s + across * c},
          {alongx * c - acrossx * s, alongy * c - acrossy * s, alongx * s + acrossx * c,
           alongy * s + acrossy * c}};
}

Point Foliage::Moment::swayat(Point p) const { return swayof<false>(p).away; }

Foliage::Sway Foliage::Moment::swayandslopeat(Point p) const { return swayof<true>(p); }

Point Foliage::swayat(Point p, double moment) const { return at(moment).swayat(p); }

Point Foliage::carried(Point p, double from, double to) const {
  return carried(p, at(from), at(to));
}

Point Foliage::carried(Point p, const Moment& from, const Moment& to) {
  const Point away = from.swayat(p);
  const Point rest{p.x - away.x, p.y - away.y};
  // Newton's steps on f(q) = q - sway(q) - rest: the sway's slope stays well below 1, so f's
  // stays near the identity's, and each step leaves a miss of at most about its own length
  // squared per metre (the sway's curvature is below 1.5 a metre). So they end once one is
  // shorter than 0.1 mm: the point is then within 1e-8 m of where it lands (a millionth of a
  // pixel at the nearest ground a camera sees).
  Point q = p;
  constexpr int steps = 8;
  constexpr double settled = 1e-4;
  for (int step = 0; step < steps; ++step) {
    const Sway then = to.swayandslopeat(q);
    const double missx = q.x - then.away.x - rest.x;
    const double missy = q.y - then.away.y - rest.y;
    // The inverse of f's slope, I - the sway's.
    const double a = 1.0 - then.slope[0];
    const double b = -then.slope[1];
    const double c = -then.slope[2];
    const double d = 1.0 - then.slope[3];
    const double determinant = a * d - b * c;
    const double stepx = (d * missx - b * missy) / determinant;
    const double stepy = (a * missy - c * missx) / determinant;
    q = {q.x - stepx, q.y - stepy};
    if (std::fabs(stepx) < settled && std::fabs(stepy) < settled) {
      break;
    }
  }
  return q;
}

bool Foliage::holds(Point p) const {
  const std::uint16_t* end = nullptr;
  const std::uint16_t* each = squareof(p, end);
  return std::any_of(each, end, [&](std::uint16_t k) {
    const Shrub& shrub = shrubs_[k];
    const double dx = p.x - shrub.centre.x;
    const double dy = p.y - shrub.centre.y;
    return dx * dx + dy * dy < shrub.radius * shrub.radius;
  });
}

double Foliage::cover(Point p) const {
  const std::uint16_t* end = nullptr;
  const std::uint16_t* each = squareof(p, end);
  double most = 0.0;
  for (; each != end; ++each) {
    const Shrub& shrub = shrubs_[*each];
    const double out = std::hypot(p.x - shrub.centre.x, p.y - shrub.centre.y) / shrub.radius;
    if (out <= 0.5) {
      return 1.0;  // within the rim's reach of the middle: wholly covered
    }
    // A leafy rim: the edge moved in and out by value noise of 25 cm.
    const double s = out + 0.3 * (valuenoise(p.x / 0.25, p.y / 0.25, leafyrim) - 0.5);
    most = std::max(most, std::clamp((0.85 - s) * 5.0, 0.0, 1.0));
  }
  return most;
}

}  // namespace scene
