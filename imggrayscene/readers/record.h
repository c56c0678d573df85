// What fixes a render's truth, as a render records it in its manifest and as the command line
// gives it: its frames, its size and its conditions. A later `score` takes the truth from it, so
// that files a render wrote are never scored against another truth.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scene/conditions.h"

namespace scene {

// A stretch of the pass: frames FIRST to LAST.
struct Range {
  int first;  // cppcheck-suppress unusedStructMember
  int last;   // cppcheck-suppress unusedStructMember
};

// FIRST-LAST with 1 <= FIRST < LAST <= most (the pass's 60, or a seed's scene's 10,000), as
// render takes it; the numbers of at most as many digits as `most`.
constexpr int seededlastframe = 10000;
std::optional<Range> parserange(std::string_view text, int most = passlastframe);

// N from 1 to 4294967295, as --seed takes it.
std::optional<std::uint32_t> parseseed(std::string_view text);

// What is wrong with a range `option` (render's "range", score's "--sequence") refuses: one that
// runs backwards is told so.
std::string notarange(std::string_view option, std::string_view text);

// The benchmarks' layouts a render writes beside its own: KITTI's (kitti/) and CDnet's (cdnet/).
struct Layouts {
  bool kitti = false;
  bool cdnet = false;
  [[nodiscard]] bool any() const { return kitti || cdnet; }
  // "kitti", "cdnet" or "kitti,cdnet".
  [[nodiscard]] std::string name() const;
};

// NAME[,NAME...] of "kitti" and "cdnet", each at most once; nothing, with `error` saying why,
// where the text is not that.
std::optional<Layouts> parselayouts(std::string_view text, std::string& error);

// How the layouts number a take that starts at frame `first`. CDnet's video opens with
// cdnetleadin frames of the road alone, then the take's, from 1: frame `frame` is its frame
// cdnetindex(frame, first). KITTI's flow pairs and tracking frames count from 0: the pair from
// frame `frame`, and the frame itself, are kittiindex(frame, first).
constexpr int cdnetleadin = 100;
constexpr int cdnetindex(int frame, int first) { return cdnetleadin + frame - first + 1; }
constexpr int kittiindex(int frame, int first) { return frame - first; }

struct RenderRecord {
  Range frames;
  Conditions conditions;  // the size among them
  Layouts layouts;
  int version = sceneversion;  // of a seed's scene: the scene version that drew it
};

// The record's line: "render FIRST-LAST --size WxH", then " --seed N --scene-version V" for a
// seed's scene, " --condition NAME[=X][,NAME...]" where there are conditions and
// " --layout NAME[,NAME...]" where there are layouts.
std::string recordline(const RenderRecord& record);

// The record a line holds, or nothing where it is not one recordline writes. A seed's record
// without its scene version (written before renders recorded it) is of version 1.
std::optional<RenderRecord> parserecord(std::string_view line);

// A record's line as recordline writes it today: an earlier imggrayscene's line of the same
// record reads as this one's. A line that is not a record is itself.
std::string currentrecordline(std::string_view line);

// V from 1 to 99999, as --scene-version takes it.
std::optional<int> parsesceneversion(std::string_view text);

}  // namespace scene
