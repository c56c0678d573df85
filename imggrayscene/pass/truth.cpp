// Ground truth in the layouts that evaluation tools read: the car's centre and box as CSV,
// change-detection labels and the background plate as PNG, and a multi-object-tracking sequence.
#include <algorithm>
#include <array>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "pass/files.h"
#include "pass/formats.h"
#include "scene/objects.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

// The tracking sequence's frame rate: the scene has none of its own, so a camera's common one.
constexpr int motframerate = 25;

// The conditions in a sequence's name: joined by '+', as names carry no commas.
std::string conditionlabel(const Conditions& conditions) {
  std::string label = conditions.name();
  std::replace(label.begin(), label.end(), ',', '+');
  return label;
}

// A vehicle's line: its centre where the camera sees it (in the picture's pixels), the box of the
// pixels of it in view, and where the scene holds more than one vehicle, its id.
std::string vehicleline(const Rendered& rendered, Point seen, const PixelBox& box,
                        std::optional<int> id) {
  std::ostringstream line;
  line << std::fixed << std::setprecision(6) << rendered.frame << ',' << seen.x << ',' << seen.y
       << ',' << box.left << ',' << box.top << ',' << box.width << ',' << box.height;
  if (id) {
    line << ',' << *id;
  }
  line << '\n';
  return line.str();
}

// A street's frame's lines: each road user seen, by id, its centre the projection of its box's
// centre (where that is in front of the camera) and its box that of the pixels whose centres see
// it.
std::string streetlines(const Rendered& rendered) {
  const StreetShot& shot = *rendered.street;
  const PictureSize& size = rendered.size;
  std::map<std::uint16_t, PixelBox> boxes;  // right and bottom inclusive, until the end
  for (int row = 0; row < size.height; ++row) {
    for (int column = 0; column < size.width; ++column) {
      const std::uint16_t id = shot.view().ids[pixelat(column, row, size.width)];
      if (id == 0) {
        continue;
      }
      const auto [at, added] = boxes.try_emplace(id, PixelBox{column, row, column, row});
      PixelBox& box = at->second;
      box = {std::min(box.left, column), std::min(box.top, row), std::max(box.width, column),
             std::max(box.height, row)};
    }
  }
  const Camera camera = shot.world().cameraat(shot.moment());
  std::string lines;
  for (const auto& [id, box] : boxes) {
    // In the file's pixels, whose centres are whole numbers, as the camera's are at halves.
    const Solid solid = solidof(shot.world(), id)->at(shot.moment());
    const Vector3 centre = camera.tocamera(plus(solid.base, {0.0, 0.0, solid.height / 2.0}));
    const Point projected = camera.project(centre);
    const Point seen = centre.z >= nearplane
                           ? Point{projected.x - 0.5, projected.y - 0.5}
                           : Point{(box.left + box.width) / 2.0, (box.top + box.height) / 2.0};
    lines +=
        vehicleline(rendered, seen,
                    {box.left, box.top, box.width - box.left + 1, box.height - box.top + 1}, id);
  }
  return lines;
}

}  // namespace

std::string groundtruthline(const Rendered& rendered, const Conditions& conditions) {
  if (rendered.street != nullptr) {
    return streetlines(rendered);
  }
  // Each object seen, by id: its box the pixels where it is seen. The pass's car has its line in
  // every frame, with an empty box where it is out of view; where the pass holds it alone, the
  // lines have no id.
  const bool ids = conditions.traffic || conditions.seed != 0;
  std::vector<Placed> objects = rendered.objects;
  std::sort(objects.begin(), objects.end(),
            [](const Placed& a, const Placed& b) { return a.id < b.id; });
  std::string lines;
  const PictureSize& size = rendered.size;
  for (const Placed& object : objects) {
    const auto box = seenbox(rendered, *objectindex(rendered, object.id));
    if (box || (conditions.seed == 0 && object.id == 1)) {
      lines += vehicleline(
          rendered,
          topicture({object.centre.x - rendered.offset.x, object.centre.y - rendered.offset.y},
                    size),
          box.value_or(PixelBox{size.width, size.height, -size.width, -size.height}),
          ids ? std::optional<int>(object.id) : std::nullopt);
    }
  }
  return lines;
}

std::string groundtruthtext(const std::vector<std::string>& lines, bool ids) {
  std::string text = "frame,center_x,center_y,left,top,width,height";
  text += ids ? ",id\n" : "\n";
  for (const std::string& line : lines) {
    text += line;
  }
  return text;
}

void writegroundtruth(const fs::path& path, const std::vector<std::string>& lines, bool ids) {
  writefile(path, groundtruthtext(lines, ids));
}

// Named as the change-detection benchmarks name their ground truth: gt and six digits, here the
// frame's number.
void writemask(const fs::path& masksdir, const Rendered& rendered) {
  writepng(masksdir / ("gt" + zeropadded(rendered.frame, 6) + ".png"), rendered.size.width,
           rendered.size.height, 1, labels(rendered));
}

void writeinstances(const fs::path& instancesdir, const Rendered& rendered) {
  writepng16(instancesdir / (zeropadded(rendered.frame, 6) + ".png"), rendered.size.width,
             rendered.size.height, 1, instances(rendered));
}

void writedepth(const fs::path& depthdir, const Rendered& rendered) {
  writepng16(depthdir / (zeropadded(rendered.frame, 6) + ".png"), rendered.size.width,
             rendered.size.height, 1, rendered.street->truth().depth);
}

void writeplate(const fs::path& path, const Image& background, const PictureSize& size) {
  writepng(path, size.width, size.height, 1, plate(background));
}

// The layout of the multi-object-tracking benchmarks: frames numbered from 1 within the sequence,
// boxes in 1-based pixel coordinates, one line per object and frame:
// frame,id,bb_left,bb_top,bb_width,bb_height,conf,class,visibility.
namespace {

std::string jsonpoint(Point p) {
  std::string point = "[";
  point += exactnumber(p.x);
  point += ", ";
  point += exactnumber(p.y);
  point += ']';
  return point;
}

// A JSON member's name, quoted, and the colon after it.
std::string key(std::string_view name) {
  std::string quoted = "\"";
  quoted += name;
  quoted += "\": ";
  return quoted;
}

// One object of scene.json: who it is, its path as the scene moves it, and the frames of the take
// it is in the picture in.
std::string jsonobject(const SceneObject& object, std::pair<int, int> inpicture) {
  const Path& path = object.path;
  const ObjectKind& kind = objectkinds()[object.kind];
  std::ostringstream text;
  text << "    {" << key("id") << object.id << ", " << key("kind") << '"' << kind.name << "\", "
       << key("class") << kind.motclass << ", " << key("facing") << object.facing << ", "
       << key("paint") << exactnumber(object.paint) << ", " << key("frames") << '['
       << inpicture.first << ", " << inpicture.second << "],\n     " << key("path") << '{'
       << key("at") << jsonpoint(path.at) << ", " << key("moment") << path.moment << ", "
       << key("velocity") << jsonpoint(path.velocity) << ", " << key("brake") << path.brake << ", "
       << key("brakeframes") << path.brakeframes << ", " << key("standframes") << path.standframes
       << ", " << key("turn") << path.turn << ", " << key("after") << jsonpoint(path.after) << "}}";
  return text.str();
}

std::string scenejson(const Scene& scene, const Conditions& conditions, int first, int last,
                      const std::map<int, std::pair<int, int>>& inpicture) {
  std::ostringstream text;
  text << "{\n  " << key("seed") << conditions.seed << ",\n  " << key("sceneversion")
       << sceneversion << ",\n  " << key("frames") << '[' << first << ", " << last << "],\n  "
       << key("sun") << jsonpoint(scene.sun) << ",\n  " << key("objects") << '[';
  const char* separator = "\n";
  for (const SceneObject& object : scene.objects) {
    if (const auto seen = inpicture.find(object.id); seen != inpicture.end()) {
      text << separator << jsonobject(object, seen->second);
      separator = ",\n";
    }
  }
  text << "\n  ]\n}\n";
  return text.str();
}

std::string jsonvector(const Vector3& v) {
  return '[' + exactnumber(v.x) + ", " + exactnumber(v.y) + ", " + exactnumber(v.z) + ']';
}

// The camera of a moment: its pose in the world and its intrinsics.
std::string jsoncamera(const Camera& camera) {
  const CameraPose& pose = camera.pose();
  const Intrinsics& k = camera.intrinsics();
  return '{' + key("position") + jsonvector(pose.position) + ", " + key("heading") +
         exactnumber(pose.heading) + ", " + key("tilt") + exactnumber(pose.tilt) + ", " +
         key("roll") + exactnumber(pose.roll) + ", " + key("fx") + exactnumber(k.fx) + ", " +
         key("fy") + exactnumber(k.fy) + ", " + key("cx") + exactnumber(k.cx) + ", " + key("cy") +
         exactnumber(k.cy) + '}';
}

constexpr std::array<std::string_view, 4> viewnames{"along", "overpass", "across", "oblique"};
constexpr std::array<std::string_view, 3> layoutnames{"straight", "bend", "crossroads"};

// A road user of a street: who it is, and where its box stands in each frame of the take it is
// in the world in: the frame, its base's centre (metres) and its heading (radians).
std::string jsonroaduser(const MovingSolid& user, const Conditions& conditions, int first, int last,
                         std::pair<int, int> inpicture) {
  const Solid size = user.at(std::max(user.arrives, 0.0));
  const KindSize& kind = kindsize(size.shape);
  std::ostringstream text;
  text << "    {" << key("id") << user.id << ", " << key("kind") << '"' << kind.name << "\", "
       << key("body") << '"' << bodiesof(size.shape)[size.body].name << "\", " << key("class")
       << kind.motclass << ", " << key("parked") << (user.moves() ? "false" : "true") << ", "
       << key("paint") << exactnumber(user.paint) << ", " << key("dimensions") << '['
       << exactnumber(size.length) << ", " << exactnumber(size.width) << ", "
       << exactnumber(size.height) << "], " << key("frames") << '[' << inpicture.first << ", "
       << inpicture.second << "],\n     " << key("path") << '[';
  const char* separator = "";
  for (int frame = first; frame <= last; ++frame) {
    const double moment = streetmoment(conditions, frame);
    if (moment < user.arrives || moment >= user.departs) {
      continue;
    }
    const Solid now = user.at(moment);
    text << separator << '[' << frame << ", " << exactnumber(now.base.x) << ", "
         << exactnumber(now.base.y) << ", " << exactnumber(now.base.z) << ", "
         << exactnumber(now.heading) << ']';
    separator = ", ";
  }
  text << "]}";
  return text.str();
}

// The wind and the shrubs it sways, as scene.json gives them: the wind's reach (metres), heading
// (radians) and rate (radians of the sway a moment), and each shrub's centre, radius and phase.
std::string jsonwind(const Foliage& foliage) {
  const Wind& wind = foliage.wind();
  std::ostringstream text;
  text << '[' << exactnumber(wind.reach) << ", " << exactnumber(wind.heading) << ", "
       << exactnumber(wind.rate) << "],\n  " << key("shrubs") << '[';
  const char* separator = "";
  for (const Shrub& shrub : foliage.shrubs()) {
    text << separator << '[' << exactnumber(shrub.centre.x) << ", " << exactnumber(shrub.centre.y)
         << ", " << exactnumber(shrub.radius) << ", " << exactnumber(shrub.phase) << ']';
    separator = ", ";
  }
  text << ']';
  return text.str();
}

// A street's scene.json: the seed and its scene version, the road and the view, the sun and the
// share of the light its shadows keep, how many of the world's moments a frame moves on by, the
// wind and its shrubs, the
// camera of the take's first frame (and, where it turns, of every frame), and each road user in
// the picture in the take with its path.
std::string streetjson(const Street& street, const Conditions& conditions, int first, int last,
                       const std::map<int, std::pair<int, int>>& inpicture) {
  const World& world = street.world;
  std::ostringstream text;
  text << "{\n  " << key("seed") << conditions.seed << ",\n  " << key("sceneversion")
       << sceneversion << ",\n  " << key("frames") << '[' << first << ", " << last << "],\n  "
       << key("view") << '"' << viewnames.at(static_cast<std::size_t>(street.view)) << "\",\n  "
       << key("layout") << '"' << layoutnames.at(static_cast<std::size_t>(street.layout))
       << "\",\n  " << key("framerate") << exactnumber(street.framerate) << ",\n  " << key("width")
       << conditions.size.width << ",\n  " << key("height") << conditions.size.height << ",\n  "
       << key("sun") << jsonvector(world.sun) << ",\n  " << key("skylight")
       << exactnumber(world.skylight) << ",\n  " << key("sunradius") << exactnumber(world.sunradius)
       << ",\n  " << key("framestep") << conditions.framestep << ",\n  " << key("wind")
       << jsonwind(world.foliage) << ",\n  " << key("camera")
       << jsoncamera(world.cameraat(streetmoment(conditions, first)));
  if (world.turning.any()) {
    text << ",\n  " << key("cameras") << '[';
    const char* separator = "\n";
    for (int frame = first; frame <= last; ++frame) {
      text << separator << "    {" << key("frame") << frame << ", " << key("camera")
           << jsoncamera(world.cameraat(streetmoment(conditions, frame))) << '}';
      separator = ",\n";
    }
    text << "\n  ]";
  }
  text << ",\n  " << key("objects") << '[';
  const char* separator = "\n";
  for (const MovingSolid& user : world.solids) {
    if (const auto seen = inpicture.find(user.id); seen != inpicture.end()) {
      text << separator << jsonroaduser(user, conditions, first, last, seen->second);
      separator = ",\n";
    }
  }
  text << "\n  ]\n}\n";
  return text.str();
}

}  // namespace

TrackedFrame trackedframe(std::size_t place, const std::vector<ObjectExtent>& objects,
                          const PictureSize& size) {
  TrackedFrame tracked;
  std::ostringstream gt;
  for (const ObjectExtent& body : objects) {
    if (body.inpicture > 0.0) {
      tracked.inpicture.push_back(body.id);
    }
    // conf 1: the box is counted. Visibility is printed to 6 significant digits, 1 in full view.
    gt << place + 1 << ',' << body.id << ',' << body.box.left + 1 << ',' << body.box.top + 1 << ','
       << body.box.width << ',' << body.box.height << ",1," << body.motclass << ','
       << std::setprecision(6) << body.visibility << '\n';
    if (const auto label = kittilabel(body, size)) {
      tracked.kitti += kittilabelline(place, body.id, body.kittitype, *label, body.pose);
    }
  }
  tracked.mot = gt.str();
  return tracked;
}

std::vector<TrackedFrame> trackedframes(const Scene& scene, const Conditions& conditions, int first,
                                        int last) {
  const auto count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  std::vector<TrackedFrame> frames(count);
  parallelloop(count, [&](std::size_t k) {
    frames[k] = trackedframe(k, truthobjects(scene, first + static_cast<int>(k), conditions),
                             conditions.size);
  });
  return frames;
}

MotSequence motsequence(const Scene& scene, const Conditions& conditions, int first, int last,
                        const std::vector<TrackedFrame>& frames) {
  MotSequence sequence;
  std::ostringstream info;
  info << "[Sequence]\n"
       << "name=road-"
       << (conditions.seed != 0 ? "seed" + std::to_string(conditions.seed) + "-" : "")
       << zeropadded(first, 2) << '-' << zeropadded(last, 2) << (conditions.any() ? "-" : "")
       << conditionlabel(conditions) << '\n'
       << "imDir=img1\n"
       << "frameRate=" << motframerate << '\n'
       << "seqLength=" << last - first + 1 << '\n'
       << "imWidth=" << conditions.size.width << '\n'
       << "imHeight=" << conditions.size.height << '\n'
       << "imExt=.png\n";
  sequence.seqinfo = info.str();

  for (const TrackedFrame& frame : frames) {
    sequence.gt += frame.mot;
  }
  if (conditions.seed != 0) {
    std::map<int, std::pair<int, int>> inpicture;  // each object's first and last frame in it
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const int frame = first + static_cast<int>(k);
      for (const int id : frames[k].inpicture) {
        const auto [at, added] = inpicture.try_emplace(id, frame, frame);
        at->second.second = frame;
      }
    }
    sequence.scenejson = scene.street != nullptr
                             ? streetjson(*scene.street, conditions, first, last, inpicture)
                             : scenejson(scene, conditions, first, last, inpicture);
  }
  return sequence;
}

MotSequence motsequence(const Conditions& conditions, int first, int last) {
  const Scene scene = scenefor(conditions, last);
  return motsequence(scene, conditions, first, last, trackedframes(scene, conditions, first, last));
}

void writemot(const fs::path& motdir, const Scene& scene, const Conditions& conditions, int first,
              int last, const std::vector<TrackedFrame>& frames, const fs::path& scenejsonpath) {
  const MotSequence sequence = motsequence(scene, conditions, first, last, frames);
  writefile(motdir / "seqinfo.ini", sequence.seqinfo);
  writefile(motdir / "gt" / "gt.txt", sequence.gt);
  if (!scenejsonpath.empty()) {
    writefile(scenejsonpath, sequence.scenejson);
  }
}

}  // namespace scene
