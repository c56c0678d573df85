// Tracks scored as the tracking benchmark (MOTChallenge) scores them with its own evaluation
// code, TrackEval (trackmetrics.cpp): HOTA, CLEAR MOT and the identity measures. The truth is
// one object, the car, in every frame of the sequence, its box the whole car's as in
// mot/gt/gt.txt, reaching beyond the picture where the car does.
#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <string_view>
#include <utility>

#include "metrics/trackmetrics.h"
#include "scoring/scoring.h"
#include "support/text.h"

namespace scene {

namespace {

constexpr double threshold = 0.5;

TrackBox boxof(const TrackedBox& box) {
  return sizedbox(box.id, box.left, box.top, box.width, box.height);
}

// A true object's box of whole pixels in the benchmarks' 1-based pixel coordinates.
TrackBox benchmarkbox(int id, const PixelBox& box) {
  return sizedbox(id, box.left + 1.0, box.top + 1.0, static_cast<double>(box.width),
                  static_cast<double>(box.height));
}

// The true objects' boxes in a frame with their classes, as gt.txt holds them.
std::vector<ClassedBox> trueboxes(const Scene& scene, int frame, const Conditions& conditions) {
  const std::vector<ObjectExtent> bodies = truthobjects(scene, frame, conditions, Extent::boxes);
  std::vector<ClassedBox> boxes(bodies.size());
  std::transform(bodies.begin(), bodies.end(), boxes.begin(), [](const ObjectExtent& body) {
    return ClassedBox{benchmarkbox(body.id, body.box), body.motclass};
  });
  return boxes;
}

// The frames whose boxes are scored: those --frames names, else the sequence's.
Range scoredframes(const Options& options) {
  const Range sequence{options.sequencefirst, options.sequencelast};
  if (!options.framesasked) {
    return sequence;
  }
  const Range& asked = *options.framesasked;
  if (asked.first < sequence.first || asked.last > sequence.last) {
    throw BadInput("--frames " + std::to_string(asked.first) + "-" + std::to_string(asked.last) +
                   " reaches outside the sequence of frames " + std::to_string(sequence.first) +
                   " to " + std::to_string(sequence.last));
  }
  return asked;
}

// The true objects' boxes in each frame scored, as the render's checked gt.txt holds them: the
// same boxes trueboxes works out, in the same order.
std::vector<std::vector<ClassedBox>> recordedboxes(const Options& options, const Range& scored) {
  const fs::path& path = *options.truthboxes;
  const std::vector<TrackedBox> lines =
      readfile(path, sizelimit(Kind::boxes, options.size),
               [](const std::string& text) { return readresults(text); });
  std::vector<std::vector<ClassedBox>> truth(
      static_cast<std::size_t>(scored.last - scored.first + 1));
  for (const TrackedBox& line : lines) {
    const int frame = options.rendered->first + line.frame - 1;
    if (frame >= scored.first && frame <= scored.last) {
      truth[static_cast<std::size_t>(frame - scored.first)].push_back(
          {boxof(line), line.objectclass});
    }
  }
  return truth;
}

// Boxes that match the car in no frame as the file is numbered may be numbered for another
// range: where another first frame makes some of them match, the user is told.
std::optional<std::string> numberingwarning(const fs::path& path,
                                            const std::vector<TrackedBox>& results,
                                            const Options& options) {
  int lastnumber = 0;
  for (const TrackedBox& box : results) {
    lastnumber = std::max(lastnumber, box.frame);
  }
  std::vector<TrackBox> carboxes;  // the car's box in each frame of the pass, from the first
  const Scene scene = scenefor(options.conditions);
  for (int frame = passfirstframe; frame <= passlastframe; ++frame) {
    carboxes.push_back(trueboxes(scene, frame, options.conditions).front().box);
  }
  // The numbering under which the most boxes match, and of those the one of the largest IoU.
  int bestfirst = 0;
  long bestcount = 0;
  double bestoverlap = 0.0;
  for (int first = passfirstframe; first + lastnumber - 1 <= passlastframe; ++first) {
    if (first == options.sequencefirst) {
      continue;
    }
    long count = 0;
    double overlap = 0.0;
    for (const TrackedBox& box : results) {
      const double boxoverlap =
          box.frame >= 1
              ? boxiou(carboxes[static_cast<std::size_t>(first + box.frame - 1 - passfirstframe)],
                       boxof(box))
              : 0.0;
      if (boxoverlap >= threshold) {
        ++count;
        overlap += boxoverlap;
      }
    }
    if (count > bestcount || (count == bestcount && count > 0 && overlap > bestoverlap)) {
      bestfirst = first;
      bestcount = count;
      bestoverlap = overlap;
    }
  }
  if (bestcount == 0) {
    return std::nullopt;
  }
  return path.string() + ": no box matches the car as the file is numbered, but " +
         std::to_string(bestcount) + " would if its frame 1 were frame " +
         std::to_string(bestfirst) + ": if it is numbered from 1 for a sequence from frame " +
         std::to_string(bestfirst) + ", score it with --sequence " + std::to_string(bestfirst) +
         "[-LAST]";
}

// Whether a results line is one of the class scored: every line for all; for pedestrians those
// TrackEval's MotChallenge2DBox takes (of class 1 or of none, as -1 or 0; it refuses a file with
// any other); for another class the lines of that class and those of none.
bool ofclass(const TrackedBox& box, const TrackClassName& asked) {
  if (asked.trackclass == TrackClass::all) {
    return true;
  }
  const int pedestrian = trackclassname(TrackClass::pedestrian).motclass;
  return box.objectclass == asked.motclass ||
         box.objectclass < (asked.motclass == pedestrian ? pedestrian : 1);
}

// The result boxes of the class scored in each frame of the sequence, in file order, one per id
// in a frame.
std::map<int, std::vector<TrackedBox>> boxesperframe(const fs::path& path,
                                                     const std::vector<TrackedBox>& results,
                                                     const Options& options) {
  std::map<int, std::vector<TrackedBox>> perframe;
  const TrackClassName& asked = trackclassname(options.trackclass);
  for (const TrackedBox& box : results) {
    const std::string where = path.string() + ": line " + std::to_string(box.line);
    const int frame = sceneframe(box.frame, options, where);
    if (ofclass(box, asked)) {
      perframe[frame].push_back(box);
    }
  }
  const TrackedBox* second = nullptr;  // the first line, in file order, that repeats an id
  for (const auto& [frame, boxes] : perframe) {
    // The boxes by id, and in file order within an id: the second of a pair is the one named.
    std::vector<const TrackedBox*> byid(boxes.size());
    std::transform(boxes.begin(), boxes.end(), byid.begin(), [](const auto& box) { return &box; });
    std::sort(byid.begin(), byid.end(), [](const TrackedBox* a, const TrackedBox* b) {
      return a->id != b->id ? a->id < b->id : a->line < b->line;
    });
    for (std::size_t k = 1; k < byid.size(); ++k) {
      if (byid[k]->id == byid[k - 1]->id && (second == nullptr || byid[k]->line < second->line)) {
        second = byid[k];
      }
    }
  }
  if (second != nullptr) {
    throw BadInput(path.string() + ": line " + std::to_string(second->line) +
                   ": a second box of id " + std::to_string(second->id) + " in frame " +
                   std::to_string(second->frame));
  }
  return perframe;
}

// A frame's rows: one per true object, with the result id it matched and their IoU, or none;
// then one per result box left unmatched.
void addframerows(int frame, const FrameClear& clear, Report& report) {
  const std::size_t cells = columnsof(Kind::boxes).size();
  for (const ObjectMatch& object : clear.objects) {
    const bool matched = object.resultid.has_value();
    report.rows.push_back({long{frame}, long{object.truthid},
                           matched ? Cell{long{*object.resultid}} : Cell{},
                           matched ? Cell{object.iou} : Cell{}, 1L, matched ? 1L : 0L, 0L,
                           matched ? 0L : 1L, object.idsw ? 1L : 0L});
    report.rows.back().resize(cells);
  }
  for (const int id : clear.unmatched) {
    report.rows.push_back({long{frame}, {}, long{id}, {}, 0L, 0L, 1L, 0L, 0L});
    report.rows.back().resize(cells);
  }
}

// The report of a sequence's tracking: a frame's rows per true object and unmatched box, and the
// pooled figures; each frame's boxes as scored, whose coordinates put the picture's first pixel
// at `origin`; and the tracking itself, without its frames, as the totals.
Report trackreport(const std::vector<FrameBoxes>& truth, const std::vector<FrameBoxes>& found,
                   double origin, Tracking tracking, const Range& scored) {
  Report report;
  report.kind = Kind::boxes;
  report.boxorigin = origin;
  for (std::size_t t = 0; t < tracking.frames.size(); ++t) {
    const int frame = scored.first + static_cast<int>(t);
    addframerows(frame, tracking.frames[t], report);
    report.tracks.push_back({frame, truth[t], found[t]});
  }
  report.pooled = trackingrow(tracking, std::string("all"), long{scored.last - scored.first + 1});
  tracking.frames.clear();
  report.totals = std::move(tracking);
  return report;
}

}  // namespace

const std::vector<TrackClassName>& trackclasses() {
  // MOTChallenge's distractors for pedestrians, as MotChallenge2DBox removes the results on them:
  // person on a vehicle, static person, distractor, reflection.
  static const std::vector<TrackClassName> classes{
      {TrackClass::all, "all", 0, {}, std::nullopt},
      {TrackClass::pedestrian, "pedestrian", 1, {2, 7, 8, 12}, kittipedestrianrule},
      {TrackClass::car, "car", 3, {}, kitticarrule},
      {TrackClass::van, "van", 0, {}, std::nullopt},
      {TrackClass::truck, "truck", 0, {}, std::nullopt},
      {TrackClass::bus, "bus", 0, {}, std::nullopt},
      {TrackClass::motorbike, "motorbike", 5, {}, std::nullopt},
      {TrackClass::bicycle, "bicycle", 4, {}, std::nullopt},
  };
  return classes;
}

const TrackClassName& trackclassname(TrackClass trackclass) {
  return *std::find_if(trackclasses().begin(), trackclasses().end(),
                       [&](const TrackClassName& entry) { return entry.trackclass == trackclass; });
}

Row trackingrow(const Tracking& tracking, Cell name, long frames) {
  return {std::move(name),
          {},
          {},
          {},
          tracking.gt,
          tracking.matches,
          tracking.fp,
          tracking.fn,
          tracking.idsw,
          tracking.hota,
          tracking.deta,
          tracking.assa,
          tracking.loca,
          tracking.mota,
          tracking.motp,
          tracking.idf1,
          tracking.idtp,
          tracking.idfp,
          tracking.idfn,
          tracking.boxes,
          frames,
          tracking.detre,
          tracking.detpr,
          tracking.assre,
          tracking.asspr};
}

namespace {

// The class of a KITTI type (in lower case, as Kitti2DBox reads it), as Kitti2DBox tells apart
// the classes it scores and their distractors.
KittiClass kitticlass(std::string_view type) {
  constexpr std::array<std::pair<std::string_view, KittiClass>, 5> classes{{
      {"car", KittiClass::car},
      {"car_2", KittiClass::car},
      {"van", KittiClass::van},
      {"pedestrian", KittiClass::pedestrian},
      {"person", KittiClass::person},
  }};
  const auto* found = std::find_if(classes.begin(), classes.end(),
                                   [&](const auto& entry) { return entry.first == type; });
  return found == classes.end() ? KittiClass::other : found->second;
}

// The KITTI rule of the class scored: cars unless another is asked.
KittiRule kittirule(const Options& options) {
  const auto& rule = trackclassname(options.trackclass).kittirule;
  return options.trackclass == TrackClass::all || !rule ? kitticarrule : *rule;
}

// The scene's vehicles in a frame as KITTI tracking labels them (kitti/label_02/0000.txt): the
// car, a Car, and with traffic the van, a Van, each where it is in the picture.
std::vector<KittiBox> kittitruth(const Scene& scene, int frame, const Conditions& conditions) {
  std::vector<KittiBox> objects;
  for (const ObjectExtent& body : objectextents(scene, frame, conditions)) {
    if (const auto label = kittilabel(body, conditions.size)) {
      std::string type(body.kittitype);
      std::transform(type.begin(), type.end(), type.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      });
      objects.push_back({{body.id, label->left, label->top, label->right, label->bottom},
                         kitticlass(type),
                         label->truncated,
                         label->occluded});
    }
  }
  return objects;
}

// Tracks in KITTI tracking's layout, scored as TrackEval's Kitti2DBox scores the class (car or
// pedestrian): lines of a negative id are dropped, as its reader drops them; each frame is
// prepared by kittiprepare; then the metrics are the same. Frames count from 0 for the sequence.
Report scorekittitracks(const Options& options) {
  const fs::path& path = options.files.front();
  const std::vector<KittiTrackedBox> results =
      readfile(path, sizelimit(Kind::boxes, options.size),
               [](const std::string& text) { return readkittiresults(text); });
  std::map<int, std::vector<const KittiTrackedBox*>> perframe;
  const Scene scene = scenefor(options.conditions, options.sequencelast);
  for (const KittiTrackedBox& box : results) {
    const int count = options.sequencelast - options.sequencefirst + 1;
    if (box.frame < 0 || box.frame >= count) {
      throw BadInput(path.string() + ": line " + std::to_string(box.line) + ": frame " +
                     std::to_string(box.frame) + " is outside the sequence of frames " +
                     std::to_string(options.sequencefirst) + " to " +
                     std::to_string(options.sequencelast) + ", which KITTI numbers 0 to " +
                     std::to_string(count - 1));
    }
    if (box.id >= 0) {
      perframe[options.sequencefirst + box.frame].push_back(&box);
    }
  }
  std::vector<FrameBoxes> truth;
  std::vector<FrameBoxes> found;
  const Range frames = scoredframes(options);
  for (int frame = frames.first; frame <= frames.last; ++frame) {
    const auto& lines = perframe[frame];
    std::vector<KittiBox> boxes(lines.size());
    std::transform(lines.begin(), lines.end(), boxes.begin(), [](const KittiTrackedBox* line) {
      return KittiBox{{line->id, line->left, line->top, line->right, line->bottom},
                      kitticlass(line->type)};
    });
    PreparedFrame prepared =
        kittiprepare(kittitruth(scene, frame, options.conditions), boxes, kittirule(options));
    truth.push_back(std::move(prepared.truth));
    found.emplace_back();
    // One box per id in a frame, among those scored, as TrackEval checks after preparing.
    std::vector<const KittiTrackedBox*> scored;
    for (const std::size_t k : prepared.kept) {
      scored.push_back(lines[k]);
      found.back().push_back(boxes[k].box);
    }
    std::sort(scored.begin(), scored.end(), [](const auto* a, const auto* b) {
      return a->id != b->id ? a->id < b->id : a->line < b->line;
    });
    for (std::size_t k = 1; k < scored.size(); ++k) {
      if (scored[k]->id == scored[k - 1]->id) {
        throw BadInput(path.string() + ": line " + std::to_string(scored[k]->line) +
                       ": a second box of id " + std::to_string(scored[k]->id) + " in frame " +
                       std::to_string(scored[k]->frame));
      }
    }
  }
  return trackreport(truth, found, 0.0, scoretracking(truth, found), frames);
}

// How a frame's boxes are drawn, by id: a true object matched or missed, a result matched,
// switched or false, as the frame's rows say.
struct FrameStyles {
  std::map<int, Mark::Style> truth;
  std::map<int, Mark::Style> results;
};

FrameStyles stylesof(const Report& report, int frame) {
  FrameStyles styles;
  for (const Row& row : report.rows) {
    if (std::get<long>(row[0]) != frame) {
      continue;
    }
    const auto* truthid = std::get_if<long>(&row[1]);
    const auto* resultid = std::get_if<long>(&row[2]);
    const bool switched = std::get<long>(row[8]) != 0;
    if (truthid != nullptr) {
      styles.truth[static_cast<int>(*truthid)] =
          resultid != nullptr ? Mark::Style::truth : Mark::Style::missed;
    }
    if (resultid != nullptr) {
      styles.results[static_cast<int>(*resultid)] =
          truthid == nullptr ? Mark::Style::falsebox
                             : (switched ? Mark::Style::switched : Mark::Style::result);
    }
  }
  return styles;
}

}  // namespace

std::vector<ReportPicture> trackpictures(const Options& options, const Renderer& renderer,
                                         const Report& report, int frame) {
  const auto tracks = std::find_if(report.tracks.begin(), report.tracks.end(),
                                   [&](const FrameTracks& t) { return t.frame == frame; });
  if (tracks == report.tracks.end()) {
    return {};
  }
  const FrameStyles styles = stylesof(report, frame);
  ReportPicture picture{"frame " + std::to_string(frame) + " with the true and the result boxes",
                        options.size,
                        framepicture(renderer, renderer.render(frame)),
                        {}};
  const auto mark = [&](const TrackBox& box, Mark::Style style, std::string label) {
    const double o = report.boxorigin;
    picture.marks.push_back(
        {style, box.left - o, box.top - o, box.right - o, box.bottom - o, std::move(label)});
  };
  for (const TrackBox& box : tracks->truth) {
    const Mark::Style style = styles.truth.at(box.id);
    mark(box, style,
         "true " + std::to_string(box.id) + (style == Mark::Style::missed ? " missed" : ""));
  }
  for (const TrackBox& box : tracks->results) {
    const Mark::Style style = styles.results.at(box.id);
    const std::string said = style == Mark::Style::falsebox   ? " false"
                             : style == Mark::Style::switched ? " switch"
                                                              : "";
    mark(box, style, "id " + std::to_string(box.id) + said);
  }
  return {std::move(picture)};
}

Report scoretracks(const Options& options) {
  if (options.layout == ResultsLayout::kitti) {
    return scorekittitracks(options);
  }
  const fs::path& path = options.files.front();
  const std::vector<TrackedBox> results =
      readfile(path, sizelimit(Kind::boxes, options.size),
               [](const std::string& text) { return readresults(text); });
  auto perframe = boxesperframe(path, results, options);
  const Range scored = scoredframes(options);
  std::vector<std::vector<ClassedBox>> classed;
  if (options.truthboxes) {
    classed = recordedboxes(options, scored);
  } else {
    const Scene scene = scenefor(options.conditions, scored.last);
    for (int frame = scored.first; frame <= scored.last; ++frame) {
      classed.push_back(trueboxes(scene, frame, options.conditions));
    }
  }
  const TrackClassName& asked = trackclassname(options.trackclass);
  std::vector<FrameBoxes> truth;
  std::vector<FrameBoxes> found;
  for (int frame = scored.first; frame <= scored.last; ++frame) {
    const auto& boxes = perframe[frame];
    FrameBoxes given(boxes.size());
    std::transform(boxes.begin(), boxes.end(), given.begin(), boxof);
    const auto& objects = classed[static_cast<std::size_t>(frame - scored.first)];
    if (asked.trackclass == TrackClass::all) {
      truth.emplace_back(objects.size());
      std::transform(objects.begin(), objects.end(), truth.back().begin(),
                     [](const ClassedBox& object) { return object.box; });
      found.push_back(std::move(given));
      continue;
    }
    PreparedFrame prepared = motprepare(objects, given, asked.motclass, asked.motdistractors);
    truth.push_back(std::move(prepared.truth));
    found.emplace_back();
    for (const std::size_t k : prepared.kept) {
      found.back().push_back(given[k]);
    }
  }
  Report report = trackreport(truth, found, 1.0, scoretracking(truth, found), scored);
  const bool cars = asked.trackclass == TrackClass::all || asked.trackclass == TrackClass::car;
  if (std::get<Tracking>(report.totals).matches == 0 && !results.empty() &&
      options.conditions.seed == 0 && cars) {
    if (auto warning = numberingwarning(path, results, options)) {
      report.warnings.push_back(std::move(*warning));
    }
  }
  return report;
}

}  // namespace scene
