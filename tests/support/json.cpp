#include "json.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Json document() {
    Json value = next();
    space();
    if (at_ != text_.size()) {
      fail("text after the value");
    }
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON at byte " + std::to_string(at_) + ": " + what);
  }
  void space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  char peek() {
    space();
    if (at_ >= text_.size()) {
      fail("the text ends");
    }
    return text_[at_];
  }
  void expect(char c) {
    if (peek() != c) {
      fail(std::string("expected '") + c + "'");
    }
    ++at_;
  }
  // Whether a list goes on: a comma, taken.
  bool goeson() {
    if (peek() != ',') {
      return false;
    }
    ++at_;
    return true;
  }
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) {
      return false;
    }
    at_ += w.size();
    return true;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      if (text_[at_] == '\\') {
        ++at_;
        if (at_ >= text_.size()) {
          fail("the text ends in a string");
        }
        const char escaped = text_[at_];
        out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      } else {
        out += text_[at_];
      }
      ++at_;
    }
    expect('"');
    return out;
  }
  // A value, and within it the values it holds: JSON nests, as deep as the files the tests
  // read do (a few levels).
  Json next() {  // NOLINT(misc-no-recursion)
    Json value;
    const char c = peek();
    if (c == '{') {
      value.kind = Json::Kind::object;
      ++at_;
      if (peek() == '}') {
        ++at_;
        return value;
      }
      do {
        value.names.push_back(string());
        expect(':');
        value.items.push_back(next());
      } while (goeson());
      expect('}');
    } else if (c == '[') {
      value.kind = Json::Kind::array;
      ++at_;
      if (peek() == ']') {
        ++at_;
        return value;
      }
      do {
        value.items.push_back(next());
      } while (goeson());
      expect(']');
    } else if (c == '"') {
      value.kind = Json::Kind::string;
      value.text = string();
    } else if (word("true")) {
      value.kind = Json::Kind::boolean;
      value.boolean = true;
    } else if (word("false")) {
      value.kind = Json::Kind::boolean;
    } else if (word("null")) {
      value.kind = Json::Kind::null;
    } else {
      value.kind = Json::Kind::number;
      const char* first = text_.data() + at_;
      const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value.number);
      if (error != std::errc() || end == first) {
        fail("not a value");
      }
      at_ += static_cast<std::size_t>(end - first);
    }
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const Json& Json::operator[](std::string_view name) const {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) {
    throw std::runtime_error("JSON: no member '" + std::string(name) + "'");
  }
  return items[static_cast<std::size_t>(found - names.begin())];
}

const Json& Json::operator[](std::size_t index) const {
  if (index >= items.size()) {
    throw std::runtime_error("JSON: no item " + std::to_string(index));
  }
  return items[index];
}

bool Json::has(std::string_view name) const {
  return std::find(names.begin(), names.end(), name) != names.end();
}

Json parsejson(std::string_view text) { return Reader(text).document(); }
