// A reader of JSON text for the tests: the whole of it into a tree of values, for what the
// programs write (scene.json, reports) to be read as a user's JSON library reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Json {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;         // an array's, or an object's members' values
  std::vector<std::string> names;  // an object's members' names, in their order

  // A member of an object, or an item of an array; throws where there is none.
  [[nodiscard]] const Json& operator[](std::string_view name) const;
  [[nodiscard]] const Json& operator[](std::size_t index) const;
  [[nodiscard]] bool has(std::string_view name) const;
};

// The value the text holds; throws std::runtime_error, saying where, on anything that is not
// one JSON value.
Json parsejson(std::string_view text);
