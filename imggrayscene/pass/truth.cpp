// Ground truth in the layouts that evaluation tools read: the car's centre and box as CSV,
// change-detection labels and the background plate as PNG, and a multi-object-tracking sequence.
#include <algorithm>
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

// A vehicle's line: its centre where the camera sees it, the box of the pixels of it in view, and
// where the scene holds more than one vehicle, its id.
std::string vehicleline(const Rendered& rendered, Point centre, const PixelBox& box,
                        std::optional<int> id) {
  const Point seen =
      topicture({centre.x - rendered.offset.x, centre.y - rendered.offset.y}, rendered.size);
  std::ostringstream line;
  line << std::fixed << std::setprecision(6) << rendered.frame << ',' << seen.x << ',' << seen.y
       << ',' << box.left << ',' << box.top << ',' << box.width << ',' << box.height;
  if (id) {
    line << ',' << *id;
  }
  line << '\n';
  return line.str();
}

}  // namespace

std::string groundtruthline(const Rendered& rendered, const Conditions& conditions) {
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
      lines +=
          vehicleline(rendered, object.centre,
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

}  // namespace

MotSequence motsequence(const Conditions& conditions, int first, int last) {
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

  const auto count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  std::vector<std::string> lines(count);
  std::vector<std::vector<int>> ids(count);  // the objects in the picture in each frame
  const Scene scene = scenefor(conditions, last);
  parallelloop(count, [&](std::size_t k) {
    const int frame = first + static_cast<int>(k);
    const int sequenceframe = static_cast<int>(k) + 1;
    std::ostringstream gt;
    // conf 1: the box is counted. Visibility is printed to 6 significant digits, 1 in full view.
    for (const ObjectExtent& body : truthobjects(scene, frame, conditions)) {
      if (body.inpicture > 0.0) {
        ids[k].push_back(body.id);
      }
      gt << sequenceframe << ',' << body.id << ',' << body.box.left + 1 << ',' << body.box.top + 1
         << ',' << body.box.width << ',' << body.box.height << ",1,"
         << body.motclass << ',' << std::setprecision(6) << body.visibility
         << '\n';
    }
    lines[k] = gt.str();
  });
  for (const std::string& line : lines) {
    sequence.gt += line;
  }
  if (conditions.seed != 0) {
    std::map<int, std::pair<int, int>> inpicture;  // each object's first and last frame in it
    for (std::size_t k = 0; k < count; ++k) {
      const int frame = first + static_cast<int>(k);
      for (const int id : ids[k]) {
        const auto [at, added] = inpicture.try_emplace(id, frame, frame);
        at->second.second = frame;
      }
    }
    sequence.scenejson = scenejson(scene, conditions, first, last, inpicture);
  }
  return sequence;
}

void writemot(const fs::path& motdir, const Conditions& conditions, int first, int last,
              const fs::path& scenejsonpath) {
  const MotSequence sequence = motsequence(conditions, first, last);
  writefile(motdir / "seqinfo.ini", sequence.seqinfo);
  writefile(motdir / "gt" / "gt.txt", sequence.gt);
  if (!scenejsonpath.empty()) {
    writefile(scenejsonpath, sequence.scenejson);
  }
}

}  // namespace scene
