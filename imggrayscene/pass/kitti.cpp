// The take in KITTI's layouts, as its development kits and readmes define them: the flow
// benchmark's pairs (image_2/, flow_occ/, flow_noc/, obj_map/) and the tracking benchmark's
// sequence (image_02/0000/, label_02/0000.txt, and the sequence map TrackEval's Kitti2DBox reads).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "pass/files.h"
#include "pass/formats.h"
#include "readers/record.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

// The 16-bit value of one flow component: 2^15 + 64 x the motion, rounded to the nearest 1/64
// px and held within the 16 bits.
std::uint16_t kittivalue(float motion) {
  const double value = std::round(static_cast<double>(motion) * 64.0 + 32768.0);
  return static_cast<std::uint16_t>(std::clamp(value, 0.0, 65535.0));
}

// A pair's name among the flow benchmark's files: its index from 0, and 10 for its first frame,
// 11 for its second.
std::string kittipairname(int index, int frame) {
  return zeropadded(index, 6) + "_" + std::to_string(frame) + ".png";
}

// The compression level of the RGB pictures: noisy pictures three times the grey frame's bytes,
// compressed faster than at the default level and hardly larger.
constexpr int picturelevel = 3;

// A grey picture as the RGB one KITTI's colour cameras give: each level three times.
std::vector<std::uint8_t> asrgb(const Gray8& grey) {
  std::vector<std::uint8_t> rgb(grey.size() * 3);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, grey[i]);
  }
  return rgb;
}

}  // namespace

std::vector<std::uint16_t> kittiflow(const std::vector<Flow>& field, const Gray8& occluded) {
  std::vector<std::uint16_t> samples(field.size() * 3, 0);
  for (std::size_t i = 0; i < field.size(); ++i) {
    const Flow moved = field[i];
    if (moved.dx > 1e9F || (!occluded.empty() && occluded[i] != occluded::no)) {
      continue;  // invalid: all three samples 0
    }
    samples[3 * i] = kittivalue(moved.dx);
    samples[3 * i + 1] = kittivalue(moved.dy);
    samples[3 * i + 2] = 1;
  }
  return samples;
}

void writekittiframe(const fs::path& kittidir, const Shot& shot, int first, int last) {
  const int frame = shot.rendered.frame;
  const PictureSize& size = shot.rendered.size;
  const fs::path sequencepath =
      kittidir / "image_02" / "0000" / (zeropadded(kittiindex(frame, first), 6) + ".png");
  const std::string picture =
      encodepng(sequencepath, size.width, size.height, 3, asrgb(shot.frame), picturelevel);
  writefile(sequencepath, picture);
  if (frame < last) {
    writefile(kittidir / "image_2" / kittipairname(kittiindex(frame, first), 10), picture);
  }
  if (frame > first) {
    writefile(kittidir / "image_2" / kittipairname(kittiindex(frame - 1, first), 11), picture);
  }
}

void writekittipair(const fs::path& kittidir, const Rendered& from, const Rendered& to,
                    const std::vector<Flow>& field, int first) {
  const std::string name = kittipairname(kittiindex(from.frame, first), 10);
  const int w = from.size.width;
  const int h = from.size.height;
  writepng16(kittidir / "flow_occ" / name, w, h, 3, kittiflow(field, {}));
  writepng16(kittidir / "flow_noc" / name, w, h, 3, kittiflow(field, occlusion(from, to)));
  const std::vector<std::uint16_t> ids = instances(from);
  Gray8 objects(ids.size());
  std::transform(ids.begin(), ids.end(), objects.begin(), [](std::uint16_t id) {
    // Ids past 254 (a seed's long take) go round 1 to 254: never the background nor the band.
    return static_cast<std::uint8_t>(id == instance::unknown ? kittibandobject
                                     : id < kittibandobject  ? id
                                                            : (id - 1) % (kittibandobject - 1) + 1);
  });
  writepng(kittidir / "obj_map" / name, w, h, 1, objects);
}

namespace {

std::string tracksof(const std::vector<TrackedFrame>& frames) {
  std::string text;
  for (const TrackedFrame& frame : frames) {
    text += frame.kitti;
  }
  return text;
}

}  // namespace

std::string kittitracks(const Conditions& conditions, int first, int last) {
  return tracksof(trackedframes(scenefor(conditions, last), conditions, first, last));
}

std::string kittilabelline(std::size_t frame, int id, std::string_view type,
                           const KittiLabel& label, const std::optional<KittiPose>& pose) {
  // Numbers as KITTI's files write them, and the pose's fields, or KITTI's for none.
  const auto fixed = [](std::initializer_list<double> numbers) {
    std::string text;
    for (const double number : numbers) {
      std::array<char, 32> digits{};
      const int written = std::snprintf(digits.data(), digits.size(), " %.6f", number);
      text.append(digits.data(), static_cast<std::size_t>(written));
    }
    return text;
  };
  const std::string alpha = pose ? fixed({pose->alpha}) : " -10";
  const std::string solid = pose ? fixed({pose->height, pose->width, pose->length, pose->location.x,
                                          pose->location.y, pose->location.z, pose->rotationy})
                                 : " -1 -1 -1 -1000 -1000 -1000 -10";
  return std::to_string(frame) + ' ' + std::to_string(id) + ' ' + std::string(type) + ' ' +
         std::to_string(label.truncated) + ' ' + std::to_string(label.occluded) + alpha +
         fixed({label.left, label.top, label.right, label.bottom}) + solid + '\n';
}

void writekittitracks(const fs::path& kittidir, const Scene& scene, const Conditions& conditions,
                      int first, int last, const std::vector<TrackedFrame>& frames) {
  const auto count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  writefile(kittidir / "label_02" / "0000.txt", tracksof(frames));
  if (scene.street != nullptr) {
    // The camera of the take's first frame (scene.json gives every frame's where it turns).
    writefile(kittidir / "calib" / "0000.txt",
              kitticalibration(scene.street->world.cameraat(streetmoment(conditions, first))));
  }
  writefile(kittidir / "evaluate_tracking.seqmap.training",
            "0000 empty 000000 " + zeropadded(static_cast<int>(count), 6) + "\n");
}

}  // namespace scene
