// Text as messages, help, report cells and file names write it: lists of words, numbers with
// leading zeros.
#pragma once

#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

// Appends `word` to `list`, after `separator` unless the list is empty.
inline void addtolist(std::string& list, std::string_view word, std::string_view separator) {
  if (!list.empty()) {
    list += separator;
  }
  list += word;
}

// The words of a list that `separator` parts, empty ones included ("a,,b" is three).
inline std::vector<std::string_view> splitlist(std::string_view list, char separator) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t end = list.find(separator); end != std::string_view::npos;
       start = end + 1, end = list.find(separator, start)) {
    words.push_back(list.substr(start, end - start));
  }
  words.push_back(list.substr(start));
  return words;
}

// A number with leading zeros to `digits` digits, as file names carry frame numbers.
inline std::string zeropadded(int number, int digits) {
  std::string text = std::to_string(number);
  if (text.size() < static_cast<std::size_t>(digits)) {
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  }
  return text;
}

// A pair of frames as file names and report rows name it: NN-MM, from frame NN to frame MM.
inline std::string pairname(int from, int to) {
  std::string pair = zeropadded(from, 2);
  pair.append("-").append(zeropadded(to, 2));
  return pair;
}

// A number as the shortest text that reads back as the same double.
inline std::string exactnumber(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return {text.data(), result.ptr};
}

}  // namespace scene
