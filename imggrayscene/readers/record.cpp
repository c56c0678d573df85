#include "readers/record.h"

#include <vector>

#include "readers/inputs.h"
#include "readers/manifest.h"

namespace scene {

std::optional<Range> parserange(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) {
    return std::nullopt;
  }
  const auto first = framenumber(text.substr(0, dash));
  const auto last = framenumber(text.substr(dash + 1));
  if (!first || !last || *first < passfirstframe || *first >= *last || *last > passlastframe) {
    return std::nullopt;
  }
  return Range{*first, *last};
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

std::string recordline(const RenderRecord& record) {
  const PictureSize& size = record.conditions.size;
  std::string line = std::string(recordprefix) + std::to_string(record.frames.first) + "-" +
                     std::to_string(record.frames.last) + " --size " + std::to_string(size.width) +
                     "x" + std::to_string(size.height);
  if (record.conditions.any()) {
    line += " --condition " + record.conditions.name();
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
  if (words.size() != 3 && words.size() != 5) {
    return std::nullopt;
  }
  const auto frames = parserange(words[0]);
  const auto size = parsesize(words[2]);
  if (!frames || !size || words[1] != "--size") {
    return std::nullopt;
  }
  RenderRecord record{*frames, {}};
  if (words.size() == 5) {
    std::string error;
    auto conditions = parseconditions(words[4], error);
    if (words[3] != "--condition" || !conditions) {
      return std::nullopt;
    }
    record.conditions = std::move(*conditions);
  }
  record.conditions.size = *size;
  return record;
}

}  // namespace scene
