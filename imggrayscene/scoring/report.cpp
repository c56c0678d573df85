// The report of `imggrayscene score`: an aligned table for people, comma-separated values under a
// header line for scripts, or one JSON document for pipelines. Every room fills in the same
// Report; only this file knows how it looks.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "scoring/scoring.h"
#include "support/text.h"

namespace scene {

namespace {

// Figures in the table and the CSV: six decimals. JSON carries them exactly.
constexpr int decimals = 6;

}  // namespace

// NaN is spelled out here because a stream may print it with a sign or in another form, depending
// on the library. Other values get six decimals, so 0.5 becomes "0.500000".
std::string fixedtext(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

// Tries each type a cell may hold. A count keeps its whole form, so a long 12 gives "12" while a
// double 12 gives "12.000000". A cell holding none of the three becomes the caller's placeholder.
std::string celltext(const Cell& cell, std::string_view empty) {
  if (const auto* count = std::get_if<long>(&cell)) {
    return std::to_string(*count);
  }
  if (const auto* figure = std::get_if<double>(&cell)) {
    return fixedtext(*figure);
  }
  if (const auto* text = std::get_if<std::string>(&cell)) {
    return *text;
  }
  return std::string(empty);
}

namespace {

// A CSV field, quoted as RFC 4180 quotes one where it holds a comma, a quote or a line break.
std::string csvfield(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  // Inside the quotes only a quote needs changing, and it is doubled: a"b,c is written as
  // "a""b,c". Commas and line breaks stay as they are.
  for (const char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

// The rows of a report and then its pooled row.
std::vector<const Row*> rowsof(const Report& report) {
  // The pointers borrow from the report, so they hold only while it lives and its rows are not
  // resized. The pooled row is there even when the report has no other rows.
  std::vector<const Row*> rows(report.rows.size());
  std::transform(report.rows.begin(), report.rows.end(), rows.begin(),
                 [](const Row& row) { return &row; });
  rows.push_back(&report.pooled);
  return rows;
}

std::string jsonstring(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte of a UTF-8 sequence is negative and would pass the test for
    // control characters below; as unsigned it is 0x80 or more and is copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      std::array<char, 8> escaped{};
      (void)std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(byte));
      out += escaped.data();
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string jsonvalue(const Cell& cell) {
  if (const auto* count = std::get_if<long>(&cell)) {
    return std::to_string(*count);
  }
  if (const auto* figure = std::get_if<double>(&cell)) {
    // JSON has no NaN or infinity, so both become null and read the same as an empty cell.
    return std::isfinite(*figure) ? exactnumber(*figure) : "null";
  }
  if (const auto* text = std::get_if<std::string>(&cell)) {
    return jsonstring(*text);
  }
  return "null";
}

// A row as a JSON object of all its cells, an empty one null, so that every row has the same
// keys.
std::string jsonobject(const std::vector<std::string_view>& columns, const Row& row) {
  // Cells are matched to names by position without a bounds check, so the row must hold at least
  // as many cells as there are columns.
  std::string out = "{";
  for (std::size_t c = 0; c < columns.size(); ++c) {
    out += (c == 0 ? "" : ", ") + jsonstring(columns[c]) + ": " + jsonvalue(row[c]);
  }
  return out + "}";
}

void writejson(std::ostream& out, const Report& report) {
  const auto columns = headerof(report);
  out << "{\n  \"kind\": " << jsonstring(kindname(report.kind)) << ",\n  \"options\": {";
  // The separator is empty before the first entry and a comma afterwards, so no comma trails the
  // last one, which JSON would reject.
  const char* separator = "";
  for (const auto& [name, value] : report.options) {
    out << separator << jsonstring(name) << ": " << jsonvalue(value);
    separator = ", ";
  }
  out << "},\n  \"rows\": [";
  separator = "\n    ";
  for (const Row& row : report.rows) {
    out << separator << jsonobject(columns, row);
    separator = ",\n    ";
  }
  // With no rows the closing bracket follows the opening one directly, giving "[]".
  out << (report.rows.empty() ? "" : "\n  ")
      << "],\n  \"pooled\": " << jsonobject(columns, report.pooled) << "\n}\n";
}

// The report's lines as text: the header, the rows, the pooled row; an empty cell is `empty`.
std::vector<std::vector<std::string>> textlines(const Report& report, std::string_view empty) {
  const auto columns = headerof(report);
  std::vector<std::vector<std::string>> lines{{columns.begin(), columns.end()}};
  for (const Row* row : rowsof(report)) {
    // The line takes its length from the row, not from the header, so a row has to fill all its
    // columns for the two to match.
    std::vector<std::string> line(row->size());
    std::transform(row->begin(), row->end(), line.begin(),
                   [&](const Cell& cell) { return celltext(cell, empty); });
    lines.push_back(std::move(line));
  }
  return lines;
}

void writecsv(std::ostream& out, const Report& report) {
  // Empty cells become nothing between two commas, so later fields keep their column.
  for (const auto& line : textlines(report, "")) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      out << (c == 0 ? "" : ",") << csvfield(line[c]);
    }
    out << '\n';
  }
}

void writetable(std::ostream& out, const Report& report) {
  const auto columns = headerof(report);
  const auto lines = textlines(report, "-");
  // Widths need a first pass over all the lines, header and pooled row included, before anything
  // can be written. They are indexed by the cells of a row, so no row may be longer than the
  // header.
  std::vector<std::size_t> widths(columns.size(), 0);
  for (const auto& line : lines) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      widths[c] = std::max(widths[c], line[c].size());
    }
  }
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      // The first column (a frame, a pair) and the file read left to right, the numbers line
      // up right.
      const bool left = c == 0 || columns[c] == "file";
      // The subtraction cannot wrap below zero, since the width is the largest size found in this
      // column.
      const std::string padding(widths[c] - line[c].size(), ' ');
      text += (c == 0 ? "" : "  ") + (left ? line[c] + padding : padding + line[c]);
    }
    // Padding after a last column that reads left to right, as "file" does for masks, would leave
    // trailing spaces. On a line of spaces only, npos + 1 is 0 and the whole line is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << '\n';
  }
}

}  // namespace

std::string_view kindname(Kind kind) {
  switch (kind) {
    case Kind::masks:
      return "masks";
    case Kind::flow:
      return "flow";
    case Kind::boxes:
      break;
  }
  return "boxes";
}

// The order here is the order of the cells in a row: the writers pair the two by position and
// figurein looks a column up by its index. A column added or moved here must be added or moved
// wherever rows are filled. The lists are static, so the returned reference stays valid.
const std::vector<std::string_view>& columnsof(Kind kind) {
  static const std::vector<std::string_view> masks{
      "frame", "tp",  "fp",        "fn",        "tn",    "recall", "specificity", "fpr",
      "fnr",   "pwc", "precision", "f_measure", "fpr_s", "frames", "file"};
  static const std::vector<std::string_view> flow{
      "pair",      "moving",    "still",     "aee_moving",   "aee_still",   "aae_moving",
      "aae_still", "fl",        "nonfinite", "pairs",        "file",        "fl_bg",
      "fl_fg",     "fl_bg_noc", "fl_fg_noc", "outliers_1px", "aee_matched", "aee_unmatched",
      "s0_10",     "s10_40",    "s40"};
  static const std::vector<std::string_view> boxes{
      "frame", "gt_id", "id",     "iou",   "gt",    "matches", "fp",   "fn",   "idsw",
      "hota",  "deta",  "assa",   "loca",  "mota",  "motp",    "idf1", "idtp", "idfp",
      "idfn",  "boxes", "frames", "detre", "detpr", "assre",   "asspr"};
  switch (kind) {
    case Kind::masks:
      return masks;
    case Kind::flow:
      return flow;
    case Kind::boxes:
      break;
  }
  return boxes;
}

std::vector<std::string_view> headerof(const Report& report) {
  // This is a copy, so renaming the first column leaves the shared list alone. Lookups through
  // columnsof therefore still know that column by its usual name, not as "sequence".
  std::vector<std::string_view> columns = columnsof(report.kind);
  if (report.bysequence) {
    columns.front() = "sequence";
  }
  return columns;
}

void writereport(std::ostream& out, const Report& report, Format format) {
  if (format == Format::json) {
    writejson(out, report);
  } else if (format == Format::csv) {
    writecsv(out, report);
  } else {
    writetable(out, report);
  }
}

namespace {

// Each class's table under a line naming it, a blank line between.
void writeclasstables(std::ostream& out, const std::vector<ClassReport>& blocks) {
  const char* separator = "";
  for (const ClassReport& block : blocks) {
    out << separator << "class " << block.name << '\n';
    // Each table measures its own widths, so columns need not line up from one class to the next.
    writetable(out, *block.report);
    separator = "\n";
  }
}

// One header line, a first column "class", then every class's rows.
void writeclasscsv(std::ostream& out, const std::vector<ClassReport>& blocks) {
  bool header = true;
  for (const ClassReport& block : blocks) {
    const auto lines = textlines(*block.report, "");
    for (std::size_t k = header ? 0 : 1; k < lines.size(); ++k) {
      out << (k == 0 ? std::string("class") : csvfield(block.name));
      for (const std::string& field : lines[k]) {
        out << ',' << csvfield(field);
      }
      out << '\n';
    }
    header = false;
  }
}

// The options once, the classes among them, then each class's rows and pooled row.
void writeclassjson(std::ostream& out, const std::vector<ClassReport>& blocks) {
  // The first report supplies the kind, the options and the columns for all the classes, so there
  // must be at least one block and the reports must agree on these.
  const Report& first = *blocks.front().report;
  const auto columns = headerof(first);
  std::string classes;
  for (const ClassReport& block : blocks) {
    addtolist(classes, block.name, ",");
  }
  out << "{\n  \"kind\": " << jsonstring(kindname(first.kind)) << ",\n  \"options\": {";
  const char* separator = "";
  for (const auto& [name, value] : first.options) {
    out << separator << jsonstring(name) << ": "
        << (name == "class" ? jsonstring(classes) : jsonvalue(value));
    separator = ", ";
  }
  out << "},\n  \"classes\": [";
  separator = "\n    ";
  for (const ClassReport& block : blocks) {
    out << separator << "{\"class\": " << jsonstring(block.name) << ", \"rows\": [";
    // Started afresh for each class, so that its first row has no comma before it.
    const char* rowseparator = "\n      ";
    for (const Row& row : block.report->rows) {
      out << rowseparator << jsonobject(columns, row);
      rowseparator = ",\n      ";
    }
    out << (block.report->rows.empty() ? "" : "\n    ")
        << "],\n     \"pooled\": " << jsonobject(columns, block.report->pooled) << "}";
    separator = ",\n    ";
  }
  out << "\n  ]\n}\n";
}

}  // namespace

// Any format other than JSON and CSV gives tables, as in writereport. The JSON form needs at least
// one block.
void writeclassreports(std::ostream& out, const std::vector<ClassReport>& blocks, Format format) {
  if (format == Format::json) {
    writeclassjson(out, blocks);
  } else if (format == Format::csv) {
    writeclasscsv(out, blocks);
  } else {
    writeclasstables(out, blocks);
  }
}

// Finds the column's index in columnsof and reads that cell as a double, a count converted. An
// unknown column, an empty cell and a text cell all give nullopt, while a NaN figure comes back as
// NaN, so a caller's value_or does not replace it. A row too short for the column makes at()
// throw.
std::optional<double> figurein(const Row& row, Kind kind, std::string_view column) {
  const auto& columns = columnsof(kind);
  const auto at = std::find(columns.begin(), columns.end(), column);
  if (at == columns.end()) {
    return std::nullopt;
  }
  const Cell& cell = row.at(static_cast<std::size_t>(at - columns.begin()));
  if (const auto* count = std::get_if<long>(&cell)) {
    return static_cast<double>(*count);
  }
  if (const auto* figure = std::get_if<double>(&cell)) {
    return *figure;
  }
  return std::nullopt;
}

std::optional<double> pooledfigure(const Report& report, std::string_view column) {
  return figurein(report.pooled, report.kind, column);
}

// Writes the content to a new file beside the target, flushes it, then renames it into place, so
// that a reader of the path finds the old content or the new, not a part. A failure before the
// rename leaves the old file as it was, and failures are thrown as runtime_error with the path.
void writewhole(const fs::path& path, const std::string& content) {
  // The error number comes in by value, so later calls that change errno cannot alter the message.
  const auto fail = [&](int error) {
    throw std::runtime_error(path.string() + ": " + std::strerror(error));
  };
  // A path such as "out/" has no file name to rename to, so it is refused before anything is
  // created.
  if (path.filename().empty()) {
    fail(EISDIR);
  }
  // A name of its own beside the file, so that the rename stays within one file system.
  std::random_device random;
  const fs::path staged =
      path.parent_path() / ("." + path.filename().string() + "." + std::to_string(random()) + "~");
  // O_EXCL makes the open fail if the name is already taken, rather than write into another
  // writer's file.
  const int out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    fail(errno);
  }
  std::size_t written = 0;
  int error = 0;
  while (written < content.size()) {
    // A write may take only part of what it is given: if 60 of 100 bytes go out, the next call
    // starts at byte 60 with 40 left. An interrupted call adds nothing and is tried again. Empty
    // content skips the loop and leaves an empty file.
    const ssize_t wrote = ::write(out, content.data() + written, content.size() - written);
    if (wrote < 0 && errno != EINTR) {
      error = errno;
      break;
    }
    written += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on a
  // file whose content was lost.
  if (error == 0 && ::fsync(out) != 0) {
    error = errno;
  }
  // The descriptor is closed even after a failure, and an earlier error is kept, being the one
  // that explains the rest.
  if (::close(out) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && std::rename(staged.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  // Whichever step failed, the staged file is removed so that none is left beside the target.
  if (error != 0) {
    (void)::unlink(staged.c_str());
    fail(error);
  }
}

}  // namespace scene
