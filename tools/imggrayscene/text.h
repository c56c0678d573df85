// Joining words into a list, as messages, help and report cells write them.
#pragma once

#include <string>
#include <string_view>

namespace scene {

// Appends `word` to `list`, after `separator` unless the list is empty.
inline void addtolist(std::string& list, std::string_view word, std::string_view separator) {
  if (!list.empty()) {
    list += separator;
  }
  list += word;
}

}  // namespace scene
