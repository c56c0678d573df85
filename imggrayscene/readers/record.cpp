#include "readers/record.h"

#include <algorithm>
#include <vector>

#include "readers/inputs.h"
#include "readers/manifest.h"

namespace scene {

namespace {

// A number of decimal digits, no more than `most` has, or nothing.
std::optional<long> digitsupto(std::string_view text, long most) {
  if (text.empty() || text.size() > std::to_string(most).size() ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stol(std::string(text));
}

// A number from 1 to `largest`, written without a leading zero, or nothing.
std::optional<long> countingnumber(std::string_view text, long largest) {
  const auto number = text.starts_with('0') ? std::nullopt : digitsupto(text, largest);
  if (!number || *number < 1 || *number > largest) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

namespace {

// The scene version a seed's record names at words[next] (moving `next` past it), or, in the
// record of an imggrayscene that did not record it, the first scenes'; nothing where it names
// no version.
std::optional<int> recordedversion(const std::vector<std::string_view>& words, std::size_t& next) {
  if (next + 1 >= words.size() || words[next] != "--scene-version") {
    return 1;
  }
  next += 2;
  return parsesceneversion(words[next - 1]);
}

}  // namespace

std::optional<Range> parserange(std::string_view text, int most) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) {
    return std::nullopt;
  }
  const auto first = digitsupto(text.substr(0, dash), most);
  const auto last = digitsupto(text.substr(dash + 1), most);
  if (!first || !last || *first < passfirstframe || *first >= *last || *last > most) {
    return std::nullopt;
  }
  return Range{static_cast<int>(*first), static_cast<int>(*last)};
}

std::optional<int> parsesceneversion(std::string_view text) {
  const auto version = countingnumber(text, 99999);
  return version ? std::optional<int>(static_cast<int>(*version)) : std::nullopt;
}

std::optional<std::uint32_t> parseseed(std::string_view text) {
  const auto seed = countingnumber(text, 4294967295L);
  return seed ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*seed)) : std::nullopt;
}

std::string notarange(std::string_view option, std::string_view text) {
  const auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    const auto first = framenumber(text.substr(0, dash));
    const auto last = framenumber(text.substr(dash + 1));
    if (first && last && *first > *last) {
      return std::string(option) + " " + std::string(text) +
             " runs backwards: FIRST-LAST counts up, as " + std::to_string(*last) + "-" +
             std::to_string(*first) + " does";
    }
  }
  return "bad " + std::string(option) + " '" + std::string(text) + "'";
}

std::string Layouts::name() const {
  if (kitti && cdnet) {
    return "kitti,cdnet";
  }
  return kitti ? "kitti" : (cdnet ? "cdnet" : "");
}

std::optional<Layouts> parselayouts(std::string_view text, std::string& error) {
  Layouts layouts;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string_view name = text.substr(start, end - start);
    bool* chosen = name == "kitti" ? &layouts.kitti : (name == "cdnet" ? &layouts.cdnet : nullptr);
    if (chosen == nullptr) {
      error = "unknown layout '" + std::string(name) + "' (the layouts are kitti and cdnet)";
      return std::nullopt;
    }
    if (*chosen) {
      error = "layout '" + std::string(name) + "' given twice";
      return std::nullopt;
    }
    *chosen = true;
    start = end + 1;
  }
  return layouts;
}

std::string recordline(const RenderRecord& record) {
  const PictureSize& size = record.conditions.size;
  std::string line = std::string(recordprefix) + std::to_string(record.frames.first) + "-" +
                     std::to_string(record.frames.last) + " --size " + std::to_string(size.width) +
                     "x" + std::to_string(size.height);
  if (record.conditions.seed != 0) {
    line += " --seed " + std::to_string(record.conditions.seed) + " --scene-version " +
            std::to_string(record.version);
  }
  if (record.conditions.any()) {
    line += " --condition " + record.conditions.name();
  }
  if (record.layouts.any()) {
    line += " --layout " + record.layouts.name();
  }
  return line;
}

std::optional<RenderRecord> parserecord(std::string_view line) {
  if (!line.starts_with(recordprefix)) {
    return std::nullopt;
  }
  std::vector<std::string_view> words;
  for (std::size_t start = recordprefix.size(); start <= line.size();) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  if (words.size() < 3 || words.size() % 2 == 0) {
    return std::nullopt;
  }
  const bool seeded = words.size() > 4 && words[3] == "--seed";
  const auto frames = parserange(words[0], seeded ? seededlastframe : passlastframe);
  const auto size = parsesize(words[2]);
  const auto seed = seeded ? parseseed(words[4]) : std::optional<std::uint32_t>(0);
  if (!frames || !size || !seed || words[1] != "--size") {
    return std::nullopt;
  }
  // Then --seed with its --scene-version, --condition, --layout, each where there is one, in
  // that order.
  std::size_t next = seeded ? 5 : 3;
  const auto version = seeded ? recordedversion(words, next) : std::optional<int>(sceneversion);
  if (!version) {
    return std::nullopt;
  }
  RenderRecord record{*frames, {}, {}, *version};
  std::string error;
  // Each option with its value (the count of words is odd, so a value follows each).
  if (next + 1 < words.size() && words[next] == "--condition") {
    auto conditions = parseconditions(words[next + 1], error);
    if (!conditions) {
      return std::nullopt;
    }
    record.conditions = std::move(*conditions);
    next += 2;
  }
  if (next + 1 < words.size() && words[next] == "--layout") {
    const auto layouts = parselayouts(words[next + 1], error);
    if (!layouts) {
      return std::nullopt;
    }
    record.layouts = *layouts;
    next += 2;
  }
  if (next != words.size()) {
    return std::nullopt;
  }
  record.conditions.size = *size;
  record.conditions.seed = *seed;
  if (!clasheswithscene(record.conditions).empty()) {
    return std::nullopt;
  }
  return record;
}

std::string currentrecordline(std::string_view line) {
  const auto record = parserecord(line);
  return record ? recordline(*record) : std::string(line);
}

}  // namespace scene
