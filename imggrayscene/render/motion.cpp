// The true motion of every pixel between two rendered frames, from the renderer's own coverage,
// and which of a frame's pixels show points that the other frame does not.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "render/render.h"
#include "scene/objects.h"
#include "support/parallel.h"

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

// The pixels each object is seen at in a rendered frame, moved by (dx, dy) pixels and grown by a
// margin: one rectangle per object seen.
std::vector<PixelSpan> objectpixels(const Rendered& rendered, double dx, double dy, int margin) {
  const PictureSize& size = rendered.size;
  std::vector<PixelSpan> rects(rendered.objects.size(), PixelSpan{size.width, size.height, 0, 0});
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      for (ObjectSet seen = rendered.seen[pixelat(column, row, size.width)]; seen != 0;
           seen &= seen - 1) {
        PixelSpan& rect = rects[static_cast<std::size_t>(std::countr_zero(seen))];
        rect = {std::min(rect.left, column), std::min(rect.top, row),
                std::max(rect.right, column + 1), std::max(rect.bottom, row + 1)};
      }
    }
  }
  std::erase_if(rects, [](const PixelSpan& rect) { return rect.left >= rect.right; });
  std::transform(rects.begin(), rects.end(), rects.begin(), [&](const PixelSpan& rect) {
    return PixelSpan{static_cast<int>(std::floor(rect.left + dx)) - margin,
                     static_cast<int>(std::floor(rect.top + dy)) - margin,
                     static_cast<int>(std::ceil(rect.right + dx)) + margin,
                     static_cast<int>(std::ceil(rect.bottom + dy)) + margin};
  });
  return rects;
}

bool inany(const std::vector<PixelSpan>& rects, int column, int row) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const PixelSpan& rect) { return rect.holds(column, row); });
}

// How far from its centre each of a frame's objects may reach along either axis, as onobject
// bounds it: a point farther off along one is on none of its body, and no call needs asking.
std::vector<double> reaches(const std::vector<Placed>& objects) {
  std::vector<double> reach(objects.size());
  std::transform(objects.begin(), objects.end(), reach.begin(),
                 [](const Placed& object) { return bodyreach(objectkinds()[object.kind]); });
  return reach;
}

// Whether (x, y) lies on the body of `object`, whose reach is `reach`: onobject, with the reach
// looked up once for the frame.
bool onreachedobject(const Placed& object, double reach, double x, double y) {
  return !(std::fabs(x - object.centre.x) > reach || std::fabs(y - object.centre.y) > reach) &&
         onbody(object, x, y);
}

// Two frames, and what every sample's test of one against the other looks up: of each object of
// `from` its index among the objects of `to` (if `to` holds it), and both frames' reaches.
struct FramePair {
  FramePair(const Rendered& first, const Rendered& second)
      : from(first),
        to(second),
        fromreach(reaches(first.objects)),
        toreach(reaches(second.objects)),
        targets(first.objects.size()) {
    std::transform(from.objects.begin(), from.objects.end(), targets.begin(),
                   [&](const Placed& object) { return objectindex(to, object.id); });
  }
  const Rendered& from;
  const Rendered& to;
  std::vector<double> fromreach;
  std::vector<double> toreach;
  std::vector<std::optional<std::size_t>> targets;
};

// Whether an object at `centre` that reaches `reach` may hold a point of the box from (left,
// top) to (right, bottom): onreachedobject's first test, made for the box's edges. The
// differences it takes grow with the point, rounding included, so that an object this rules out
// is ruled out for every point of the box.
bool mayreach(Point centre, double reach, Point low, Point high) {
  return !(low.x - centre.x > reach || centre.x - high.x > reach || low.y - centre.y > reach ||
           centre.y - high.y > reach);
}

// The objects of a pair's frames that a pixel's samples, inside the box from `low` to `high`, may
// lie on, each list in its frame's order: of `from`, those that may reach a sample; of `to`,
// those that may reach where a sample goes (moved with an object of `from` it may lie on, or
// staying).
struct Candidates {
  std::vector<std::size_t> from;
  std::vector<std::size_t> to;
};

void findcandidates(const FramePair& pair, Point low, Point high, Candidates& out) {
  out.from.clear();
  out.to.clear();
  for (std::size_t k = 0; k < pair.from.objects.size(); ++k) {
    if (mayreach(pair.from.objects[k].centre, pair.fromreach[k], low, high)) {
      out.from.push_back(k);
    }
  }
  for (std::size_t k = 0; k < pair.to.objects.size(); ++k) {
    const Point centre = pair.to.objects[k].centre;
    const double reach = pair.toreach[k];
    bool may = mayreach(centre, reach, low, high);
    for (std::size_t m = 0; m < out.from.size() && !may; ++m) {
      const Placed& object = pair.from.objects[out.from[m]];
      const auto& index = pair.targets[out.from[m]];
      if (index) {
        // Where the box goes with the object, as pointoccluded moves a point.
        const Point moved = pair.to.objects[*index].centre;
        may = mayreach(centre, reach,
                       {low.x + moved.x - object.centre.x, low.y + moved.y - object.centre.y},
                       {high.x + moved.x - object.centre.x, high.y + moved.y - object.centre.y});
      }
    }
    if (may) {
      out.to.push_back(k);
    }
  }
}

// Whether the scene point (x, y) of frame `from` is hidden in frame `to` or out of its view: a
// point of an object moves with it and is hidden by the objects nearer than it; a point of the
// road stays and is hidden by any. Only the candidates can hold it, here or there.
bool pointoccluded(double x, double y, const FramePair& pair, const Candidates& candidates) {
  const Rendered& from = pair.from;
  const Rendered& to = pair.to;
  Point there{x, y};
  std::size_t nearer = to.objects.size();
  for (const std::size_t k : candidates.from) {
    const Placed& object = from.objects[k];
    if (onreachedobject(object, pair.fromreach[k], x, y)) {
      const auto& index = pair.targets[k];
      if (!index) {
        return true;  // it has left the scene
      }
      const Point moved = to.objects[*index].centre;
      there = {x + moved.x - object.centre.x, y + moved.y - object.centre.y};
      nearer = *index;
      break;
    }
  }
  bool hidden = false;
  for (auto k = candidates.to.begin(); k != candidates.to.end() && *k < nearer && !hidden; ++k) {
    hidden = onreachedobject(to.objects[*k], pair.toreach[*k], there.x, there.y);
  }
  const Point at = topicture({there.x - to.offset.x, there.y - to.offset.y}, to.size);
  const bool inview =
      at.x >= -0.5 && at.x < to.size.width - 0.5 && at.y >= -0.5 && at.y < to.size.height - 0.5;
  return hidden || !inview;
}

// Whether any of the samples of pixel (column, row) of frame `from` is hidden in frame `to` or
// out of its view; `candidates` the room for the objects its samples may lie on, `xs` and `ys`
// for its samples' coordinates.
bool pixeloccluded(const FramePair& pair, int column, int row, Candidates& candidates,
                   std::vector<double>& xs, std::vector<double>& ys) {
  const Rendered& from = pair.from;
  const PictureSize& size = from.size;
  const double scale = size.scale();
  const auto n = static_cast<int>(std::lround(std::sqrt(from.samples)));
  xs.resize(static_cast<std::size_t>(n));
  ys.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    xs[static_cast<std::size_t>(k)] =
        samplecoordinate(column - size.margin(), k, n, scale) + from.offset.x;
    ys[static_cast<std::size_t>(k)] = samplecoordinate(row, k, n, scale) + from.offset.y;
  }
  findcandidates(pair, {xs.front(), ys.front()}, {xs.back(), ys.back()}, candidates);
  return std::any_of(ys.begin(), ys.end(), [&](double y) {
    return std::any_of(xs.begin(), xs.end(),
                       [&](double x) { return pointoccluded(x, y, pair, candidates); });
  });
}

}  // namespace

Gray8 occlusion(const Rendered& from, const Rendered& to) {
  if (from.street != nullptr) {
    const std::vector<std::uint8_t>& seen = from.street->motionto(*to.street).seen;
    Gray8 out(seen.size());
    std::transform(seen.begin(), seen.end(), out.begin(),
                   [](std::uint8_t one) { return one != 0 ? occluded::no : occluded::yes; });
    return out;
  }
  const PictureSize& size = from.size;
  const double scale = size.scale();
  // Only a pixel near an object in either frame, or near the picture's edge where the camera
  // moves, can show a point the other frame does not: the rest are seen in both.
  const double shiftx = (to.offset.x - from.offset.x) * scale;
  const double shifty = (to.offset.y - from.offset.y) * scale;
  std::vector<PixelSpan> near = objectpixels(from, 0.0, 0.0, 2);
  const std::vector<PixelSpan> there = objectpixels(to, shiftx, shifty, 2);
  near.insert(near.end(), there.begin(), there.end());
  const int edge = static_cast<int>(std::ceil(std::max(std::fabs(shiftx), std::fabs(shifty)))) +
                   (shiftx != 0.0 || shifty != 0.0 ? 2 : 0);
  const PixelSpan inner{edge, edge, size.width - edge, size.height - edge};
  Gray8 mask(size.pixelcount(), occluded::no);
  const FramePair pair(from, to);
  Candidates candidates;
  std::vector<double> xs;
  std::vector<double> ys;
  const auto mark = [&](int row, int left, int end) {
    for (int column = left; column < end; ++column) {
      mask[pixelat(column, row, size.width)] =
          pixeloccluded(pair, column, row, candidates, xs, ys) ? occluded::yes : occluded::no;
    }
  };
  // The columns of the inside: a row of it that nothing reaches needs only its two ends.
  const int leftend = std::clamp(inner.left, 0, size.width);
  const int rightstart = std::clamp(inner.right, leftend, size.width);
  std::vector<PixelSpan> inrow;  // those of `near` that reach the row
  for (int row = 0; row < size.height; ++row) {
    inrow.clear();
    std::copy_if(near.begin(), near.end(), std::back_inserter(inrow),
                 [row](const PixelSpan& rect) { return row >= rect.top && row < rect.bottom; });
    if (inrow.empty() && row >= inner.top && row < inner.bottom) {
      mark(row, 0, leftend);
      mark(row, rightstart, size.width);
      continue;
    }
    for (int column = 0; column < size.width; ++column) {
      if (!inner.holds(column, row) || inany(inrow, column, row)) {
        mark(row, column, column + 1);
      }
    }
  }
  return mask;
}

namespace {

// The objects of one frame (bit k for its objects[k]) that stand still from the one frame to the
// other: in both, at the same place.
ObjectSet standing(const Rendered& of, const Rendered& other) {
  ObjectSet set = 0;
  for (std::size_t k = 0; k < of.objects.size(); ++k) {
    const auto index = objectindex(other, of.objects[k].id);
    const Point here = of.objects[k].centre;
    if (index && other.objects[*index].centre.x == here.x &&
        other.objects[*index].centre.y == here.y) {
      set |= ObjectSet{1} << k;
    }
  }
  return set;
}

// The objects of a frame nearer than its object of that id (all, where it has none).
ObjectSet nearerthan(const Rendered& rendered, int id) {
  const std::size_t end = objectindex(rendered, id).value_or(rendered.objects.size());
  return end >= mostobjects ? ~ObjectSet{0} : (ObjectSet{1} << end) - 1;
}

}  // namespace

std::vector<Flow> truemotion(const Rendered& first, const Rendered& second) {
  if (first.street != nullptr) {
    return first.street->motionto(*second.street).flow;
  }
  const PictureSize& size = first.size;
  std::vector<Flow> flow(size.pixelcount());
  // The background moves by the camera's shake alone; the objects, which move without turning,
  // by the move of their centres as well. In the picture's pixels: the scene's, scaled.
  const double scale = size.scale();
  const double camerax = (first.offset.x - second.offset.x) * scale;
  const double cameray = (first.offset.y - second.offset.y) * scale;
  const Flow stillmotion{static_cast<float>(camerax), static_cast<float>(cameray)};
  struct Motion {
    double dx;
    double dy;
    ObjectSet nearer;  // the objects of the second frame that may hide it there
    bool known;
  };
  std::vector<Motion> motions;
  for (const Placed& object : first.objects) {
    const auto index = objectindex(second, object.id);
    const Point to = index ? second.objects[*index].centre : object.centre;
    motions.push_back({(to.x - object.centre.x) * scale + camerax,
                       (to.y - object.centre.y) * scale + cameray, nearerthan(second, object.id),
                       index.has_value()});
  }
  // What stands in either frame moves as the road does: a pixel that only standing objects and
  // their shadows touch, in the first frame and where it goes in the second, moves with the road.
  const ObjectSet firststanding = standing(first, second);
  const ObjectSet secondstanding = standing(second, first);
  const auto still = [](ObjectSet touching, ObjectSet stand) { return (touching & ~stand) == 0; };
  const auto stillthere = [&](const Rendered& rendered, std::size_t i) {
    return still(rendered.seen[i] | rendered.darkened[i], secondstanding);
  };
  // Where the camera stands still, a pixel nothing touches in either frame shows the same point
  // of the road in both: most of a picture, told apart by its four sets alone.
  const bool camerastill = camerax == 0.0 && cameray == 0.0;
  const auto motionat = [&](int column, int row, std::size_t i) -> Flow {
    const ObjectSet seen = first.seen[i];
    if (camerastill && (seen | first.darkened[i] | second.seen[i] | second.darkened[i]) == 0) {
      return stillmotion;
    }
    const bool whole = first.covered[i] == first.samples && std::has_single_bit(seen);
    const Motion* motion =
        whole ? &motions[static_cast<std::size_t>(std::countr_zero(seen))] : nullptr;
    if (motion != nullptr && motion->known &&
        holdsthere(second, column, row, motion->dx, motion->dy,
                   [&](const Rendered& rendered, std::size_t at) {
                     return (rendered.seen[at] & motion->nearer) == 0;
                   })) {
      return {static_cast<float>(motion->dx), static_cast<float>(motion->dy)};
    }
    if (still(seen | first.darkened[i], firststanding) &&
        holdsthere(second, column, row, camerax, cameray, stillthere)) {
      return stillmotion;
    }
    return {unknownflow, unknownflow};
  };
  forrows(static_cast<std::size_t>(size.height), size.pixelcount(),
          [&](std::size_t top, std::size_t end) {
            for (auto row = static_cast<int>(top); row < static_cast<int>(end); ++row) {
              for (int column = 0; column < size.width; ++column) {
                const std::size_t i = pixelat(column, row, size.width);
                flow[i] = motionat(column, row, i);
              }
            }
          });
  return flow;
}

}  // namespace scene
