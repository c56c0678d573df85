// Ground truth in the layouts that evaluation tools read: the car's centre and box as CSV,
// change-detection labels and the background plate as PNG, and a multi-object-tracking sequence.
#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>

#include "files.h"
#include "formats.h"
#include "parallel.h"
#include "scenery.h"

namespace scene {

namespace {

// The tracking sequence's frame rate: the scene has none of its own, so a camera's common one.
constexpr int motframerate = 25;
constexpr int motclasscar = 3;  // the benchmarks' class numbers: 1 pedestrian, ..., 3 car

// The conditions in a sequence's name: joined by '+', as names carry no commas.
std::string conditionlabel(const Conditions& conditions) {
  std::string label = conditions.name();
  std::replace(label.begin(), label.end(), ',', '+');
  return label;
}

}  // namespace

void writegroundtruth(const fs::path& path, const Take& take) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(6) << "frame,center_x,center_y,left,top,width,height\n";
  for (const Rendered& rendered : take.rendered) {
    // Where the camera sees it.
    const Point centre{rendered.centre.x - rendered.offset.x,
                       rendered.centre.y - rendered.offset.y};
    const PixelBox box = coveredbox(rendered);
    text << rendered.frame << ',' << centre.x << ',' << centre.y << ',' << box.left << ','
         << box.top << ',' << box.width << ',' << box.height << '\n';
  }
  writefile(path, text.str());
}

// Named as the change-detection benchmarks name their ground truth: gt and six digits, here the
// frame's number.
void writemasks(const fs::path& masksdir, const Take& take) {
  makefolders(masksdir);
  parallelloop(take.rendered.size(), [&](std::size_t k) {
    const Rendered& rendered = take.rendered[k];
    writepng(masksdir / ("gt" + zeropadded(rendered.frame, 6) + ".png"), width, height, 1,
             labels(rendered));
  });
}

void writeplate(const fs::path& path, const Take& take) {
  writepng(path, width, height, 1, plate(take.anchored));
}

// The layout of the multi-object-tracking benchmarks: frames numbered from 1 within the sequence,
// boxes in 1-based pixel coordinates, one line per object and frame:
// frame,id,bb_left,bb_top,bb_width,bb_height,conf,class,visibility.
void writemot(const fs::path& motdir, const Take& take) {
  const int first = take.rendered.front().frame;
  const int last = take.rendered.back().frame;
  std::ostringstream info;
  info << "[Sequence]\n"
       << "name=road-" << zeropadded(first, 2) << '-' << zeropadded(last, 2)
       << (take.conditions.any() ? "-" : "") << conditionlabel(take.conditions) << '\n'
       << "imDir=img1\n"
       << "frameRate=" << motframerate << '\n'
       << "seqLength=" << take.rendered.size() << '\n'
       << "imWidth=" << width << '\n'
       << "imHeight=" << height << '\n'
       << "imExt=.png\n";
  writefile(motdir / "seqinfo.ini", info.str());

  makefolders(motdir / "img1");
  parallelloop(take.rendered.size(), [&](std::size_t k) {
    writepng(motdir / "img1" / (zeropadded(static_cast<int>(k) + 1, 6) + ".png"), width, height, 1,
             take.frames[k]);
  });
  std::ostringstream gt;
  for (std::size_t k = 0; k < take.rendered.size(); ++k) {
    const int sequenceframe = static_cast<int>(k) + 1;
    const CarExtent car = carextent(take.rendered[k].frame, take.conditions);
    // conf 1: the box is counted. Visibility is printed to 6 significant digits, 1 in full view.
    const auto line = [&](int id, const CarExtent& body) {
      gt << sequenceframe << ',' << id << ',' << body.box.left + 1 << ',' << body.box.top + 1 << ','
         << body.box.width << ',' << body.box.height << ",1," << motclasscar << ','
         << std::setprecision(6) << body.visibility << '\n';
    };
    line(1, car);
    if (take.conditions.traffic) {
      line(2, vanextent(take.rendered[k].frame, take.conditions));
    }
  }
  writefile(motdir / "gt" / "gt.txt", gt.str());
}

}  // namespace scene
