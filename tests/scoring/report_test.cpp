// imggrayscene score --report, end to end on the built program: the page shows the numbers of the
// table, draws the worst frames with each error where it is and in the colour its key gives,
// marks switches, misses and false boxes, says each requirement met or missed, fetches nothing,
// escapes what it quotes, and is written whole or not at all.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

// Puts "score" before the arguments, so the first argument a test passes is the kind scored:
// masks, flow or boxes. The run takes place in workdir, which is why tests can name files and the
// report by relative paths and read them back under dir.path().
Outcome score(const fs::path& workdir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = {"score"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return runprogram(imggrayscene, workdir, options);
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before
// the program under test is started.
void writebytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The CSV's pooled row, by column.
std::map<std::string, std::string> pooledofcsv(const std::string& csv) { return pooled(csv); }

// The CSV's row whose first field is `name`, by column.
std::map<std::string, std::string> csvrow(const std::string& csv, const std::string& name) {
  // std::getline yields no field after a final comma, so "all,5," gives two cells and an empty
  // last column is missing from the row. An empty line gives no cells at all.
  const auto fields = [](const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
      out.push_back(field);
    }
    return out;
  };
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  const auto header = fields(line);
  std::map<std::string, std::string> row;
  while (std::getline(lines, line)) {
    const auto cells = fields(line);
    // The emptiness test must come first, since a blank line has no cells[0]. If no row has the
    // name, the map returned is empty and a caller's at() throws, which fails the test.
    if (!cells.empty() && cells[0] == name) {
      // Stops at the shorter of the two lists, because a row whose last cell is empty comes out
      // one cell shorter than the header.
      for (std::size_t c = 0; c < cells.size() && c < header.size(); ++c) {
        row[header[c]] = cells[c];
      }
    }
  }
  return row;
}

// The pooled figures the page shows, by column.
std::map<std::string, std::string> pooledofpage(const std::string& html) {
  std::map<std::string, std::string> cells;
  const std::string key = "<dd data-column=\"";
  for (auto at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    const auto nameend = html.find('"', at + key.size());
    const auto valueend = html.find('<', nameend);
    // The name ends at the next quote and the value starts two characters on, past the quote and
    // the bracket. From <dd data-column="fp">2</dd> come "fp" and "2". This needs data-column to
    // be the tag's last attribute and the value to hold no markup.
    cells[html.substr(at + key.size(), nameend - at - key.size())] =
        html.substr(nameend + 2, valueend - nameend - 2);
  }
  return cells;
}

// The ids of the worst frames' sections, in the page's order.
std::vector<std::string> worstframes(const std::string& html) {
  std::vector<std::string> ids;
  const std::string key = R"(<article class="worst" id=")";
  for (auto at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    ids.push_back(html.substr(at + key.size(), html.find('"', at + key.size()) - at - key.size()));
  }
  return ids;
}

// A worst frame's section.
std::string article(const std::string& html, const std::string& id) {
  // The closing quote is part of what is searched for, so that asking for "frame-2" does not find
  // the section of "frame-23".
  const auto start = html.find(R"(<article class="worst" id=")" + id + '"');
  if (start == std::string::npos) {
    return {};
  }
  // Leaves out the closing tag. Were there none, the length would run past the end and substr
  // would give the rest of the page.
  return html.substr(start, html.find("</article>", start) - start);
}

// Each digit adds six bits and each full eight are taken off as a byte. For "TWFu", T and W make
// 12 bits, whose upper eight are 77, 'M', and four stay held for the next digit.
std::vector<unsigned char> frombase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  unsigned bits = 0;
  int held = 0;  // bits not yet taken into a byte
  for (const char c : text) {
    const auto value = digits.find(c);
    // The padding '=' is no digit, so it ends the loop. The bits still held then are filler:
    // "TQ==" gives the one byte 77 and drops four zero bits.
    if (value == std::string::npos) {
      break;
    }
    bits = (bits << 6U) | static_cast<unsigned>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      // Bits already used stay in the upper part of the accumulator and are shifted out in time;
      // the mask keeps them out of this byte.
      bytes.push_back(static_cast<unsigned char>((bits >> static_cast<unsigned>(held)) & 255U));
    }
  }
  return bytes;
}

// The pictures embedded in a part of the page, decoded as RGB.
std::vector<Png> pictures(const std::string& html) {
  // Gives one entry per embedded picture, even for one that cannot be decoded, so the size of the
  // result counts the pictures. A failed one has no pixels, and reading a colour from it throws.
  std::vector<Png> decoded;
  const std::string key = "src=\"data:image/png;base64,";
  for (auto at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    const auto start = at + key.size();
    const auto bytes = frombase64(html.substr(start, html.find('"', start) - start));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png picture;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0) {
      // Set after the header is read, because reading it fills in the file's own format, and
      // before PNG_IMAGE_SIZE, which works out the buffer from it. With RGB, 160 x 120 pixels take
      // 57600 bytes.
      image.format = PNG_FORMAT_RGB;
      picture.width = static_cast<int>(image.width);
      picture.height = static_cast<int>(image.height);
      picture.format = image.format;
      picture.pixels.resize(PNG_IMAGE_SIZE(image));
      // A row stride of 0 packs the rows without gaps, which colourat relies on when it finds a
      // pixel at three times its index.
      if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        picture.pixels.clear();
      }
    }
    decoded.push_back(std::move(picture));
  }
  return decoded;
}

using Rgb = std::array<unsigned char, 3>;

// The pixel is counted row by row from the top left. at() turns a picture that is too small or was
// not decoded into a failed test instead of a read out of bounds.
Rgb colourat(const Png& picture, std::size_t pixel) {
  return {picture.pixels.at(3 * pixel), picture.pixels.at(3 * pixel + 1),
          picture.pixels.at(3 * pixel + 2)};
}

// Tells the picture underneath from what is drawn over it: yellow, vermillion and blue each have
// unequal channels, so none of them passes as grey.
bool isgrey(const Rgb& colour) { return colour[0] == colour[1] && colour[1] == colour[2]; }

// The colours the page's key names (Okabe and Ito's, and viridis's top).
constexpr Rgb yellow{240, 228, 66};
// In a mask's picture, a false positive.
constexpr Rgb vermillion{213, 94, 0};
// In a mask's picture, a car pixel the mask missed.
constexpr Rgb blue{0, 114, 178};
// In a motion field's error picture, an error beyond the top of the scale.
constexpr Rgb viridistop{253, 231, 37};
// In a motion field's error picture, a pixel whose true motion is not known.
constexpr Rgb unknowngrey{160, 160, 160};

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t found = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++found;
  }
  return found;
}

// ---------------------------------------------------------------------------------------------
// Change masks: the built-in frames' car as masks, with errors put into frames 23 and 24.

class MaskReport : public ::testing::Test {
 protected:
  // Writes one raw mask per frame. Frames 21, 22 and 25 stay perfect; 23 gets a false positive, a
  // miss and a flagged unknown pixel, and 24 gets one false positive, so the tests know which
  // frames must be drawn and in which order.
  void SetUp() override {
    for (int frame = 21; frame <= 25; ++frame) {
      auto mask = readgray(sourcepath("docs/masks/gt" + zeropadded(frame, 6) + ".png")).pixels;
      // Turns labels into what a detector would write: the car stays 255 and every other label,
      // the unknown 170 included, becomes 0.
      std::transform(mask.begin(), mask.end(), mask.begin(),
                     [](unsigned char value) { return value == 255 ? 255 : 0; });
      if (frame == 23) {
        // Read again from the file, since mask no longer tells unknown pixels from background.
        labels23 = readgray(sourcepath("docs/masks/gt000023.png")).pixels;
        falsepositive = pixelindex(5, 5);
        mask[falsepositive] = 255;
        // The first car pixel in row order. The frame must hold one, or the index would be one
        // past the end of the mask.
        missed = static_cast<std::size_t>(std::find(labels23.begin(), labels23.end(), 255) -
                                          labels23.begin());
        mask[missed] = 0;
        found = static_cast<std::size_t>(std::find(labels23.rbegin(), labels23.rend(), 255) -
                                         labels23.rbegin());
        // Turns the distance from the end into an index from the start: in 19200 pixels, distance
        // 0 is index 19199. This last car pixel stays set in the mask, and so must be drawn as
        // found.
        found = labels23.size() - 1 - found;
        unknown = static_cast<std::size_t>(std::find(labels23.begin(), labels23.end(), 170) -
                                           labels23.begin());
        // Flagged on purpose: an unknown pixel must neither count as a false positive nor be drawn
        // as one.
        mask[unknown] = 255;
      }
      if (frame == 24) {
        // One error against frame 23's two, which gives this frame the higher F-measure and so the
        // second place among the worst.
        mask[pixelindex(100, 3)] = 255;
      }
      writebytes(dir.path() / ("mask" + zeropadded(frame, 6) + ".bin"),
                 std::vector<unsigned char>(mask.begin(), mask.end()));
    }
  }

  // Must give the names SetUp writes, in frame order. They are relative to the scratch folder the
  // program runs in.
  [[nodiscard]] static std::vector<std::string> files() {
    std::vector<std::string> names;
    for (int frame = 21; frame <= 25; ++frame) {
      names.push_back("mask" + zeropadded(frame, 6) + ".bin");
    }
    return names;
  }

  ScratchDir dir;
  // Frame 23's labels unchanged, against which its picture is checked pixel by pixel.
  std::vector<unsigned char> labels23;
  // This and the next three are indices into frame 23, row by row: a background pixel flagged, a
  // car pixel cleared, a car pixel left set and an unknown pixel flagged.
  std::size_t falsepositive = 0;
  std::size_t missed = 0;
  std::size_t found = 0;
  std::size_t unknown = 0;
};

TEST_F(MaskReport, ShowsTheTablesNumbersAndDrawsTheWorstFrames) {
  // The CSV and the page come from the same run, so each figure can be compared as text, rounding
  // included.
  std::vector<std::string> arguments{"masks", "--csv", "--report", "report.html"};
  const auto names = files();
  arguments.insert(arguments.end(), names.begin(), names.end());
  const Outcome outcome = score(dir.path(), arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string html = readtext(dir.path() / "report.html");
  // Every pooled figure of the table, as the table prints it.
  const auto table = pooledofcsv(outcome.out);
  const auto page = pooledofpage(html);
  for (const auto& [column, value] : table) {
    // The pooled row's "frame" cell is just the word "all", and its file cell is empty; neither is
    // a figure to show.
    if (!value.empty() && column != "frame") {
      EXPECT_EQ(page.contains(column) ? page.at(column) : "(absent)", value) << column;
    }
  }
  // The loop above goes from the table to the page, so a figure the page alone holds would slip by
  // it. This count catches that: four counts, eight rates and the number of frames.
  EXPECT_EQ(page.size(), 13U) << "tp to frames, the empty file cell left out";
  // Only the two frames with an error, the lower F-measure first.
  EXPECT_EQ(worstframes(html), (std::vector<std::string>{"frame-23", "frame-24"}));
  // The timeline has a point per frame, titled with the row's figure.
  EXPECT_EQ(count(html, "<circle "), 5U);
  for (const char* frame : {"21", "23", "24"}) {
    const std::string f = csvrow(outcome.out, frame).at("f_measure");
    EXPECT_NE(html.find(std::string("F-measure, frame ") + frame + ": " + f + "</title>"),
              std::string::npos)
        << frame << ": " << f;
  }
  // Frame 23's picture: each pixel in the colour of what the mask made of it.
  const auto drawn = pictures(article(html, "frame-23"));
  // An assertion that ends the test, since the lines below index drawn[0].
  ASSERT_EQ(drawn.size(), 1U);
  ASSERT_EQ(drawn[0].width, 160);
  ASSERT_EQ(drawn[0].height, 120);
  EXPECT_EQ(colourat(drawn[0], falsepositive), vermillion);
  EXPECT_EQ(colourat(drawn[0], missed), blue);
  EXPECT_EQ(colourat(drawn[0], found), yellow);
  EXPECT_TRUE(isgrey(colourat(drawn[0], unknown))) << "unknown pixels are not scored";
  long coloured = 0;
  for (std::size_t i = 0; i < labels23.size(); ++i) {
    const Rgb colour = colourat(drawn[0], i);
    coloured += isgrey(colour) ? 0 : 1;
    // Takes in the flagged unknown pixel too, which must stay grey like the background.
    if (labels23[i] != 255 && i != falsepositive) {
      EXPECT_TRUE(isgrey(colour)) << "pixel " << i << " is no error and no car";
    }
  }
  // Each car pixel is coloured, whether found or missed, and the false positive adds one.
  EXPECT_EQ(coloured, std::count(labels23.begin(), labels23.end(), 255) + 1);
}

TEST_F(MaskReport, SaysEachRequirementMetOrMissed) {
  std::vector<std::string> arguments{"masks", "--report",  "report.html", "--require",
                                     "fp<=0", "--require", "recall>=0.5"};
  const auto names = files();
  arguments.insert(arguments.end(), names.begin(), names.end());
  const Outcome outcome = score(dir.path(), arguments);
  // Frames 23 and 24 add one false positive each; the flagged unknown pixel adds none. Recall
  // lacks a single pixel over five frames and so meets 0.5. The page is written even though the
  // status is 1.
  EXPECT_EQ(outcome.status, 1) << "fp is 2";
  const std::string html = readtext(dir.path() / "report.html");
  EXPECT_NE(html.find("<li class=\"missed\">&#10007; missed: fp&lt;=0 (the figure is 2)</li>"),
            std::string::npos);
  EXPECT_NE(html.find("<li class=\"met\">&#10003; met: recall&gt;=0.5"), std::string::npos);
}

// The page asks for nothing outside itself, and quotes the names it shows as text.
TEST_F(MaskReport, NeedsNothingFromElsewhereAndEscapesWhatItQuotes) {
  // Holds the five characters that need escaping in HTML text and attributes. It has no digit, so
  // the frame number stays the one number in each file's name.
  const std::string odd = "a<b>&\"c'";
  for (int frame = 21; frame <= 25; ++frame) {
    const std::string name = "mask" + zeropadded(frame, 6) + ".bin";
    fs::rename(dir.path() / name, dir.path() / (odd + name));
  }
  std::vector<std::string> arguments{"masks", "--report", "report.html"};
  const auto names = files();
  std::transform(names.begin(), names.end(), std::back_inserter(arguments),
                 [&](const std::string& name) { return odd + name; });
  const Outcome outcome = score(dir.path(), arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string html = readtext(dir.path() / "report.html");
  EXPECT_EQ(html.find(odd), std::string::npos);
  EXPECT_NE(html.find("a&lt;b&gt;&amp;&quot;c&#39;mask000021.bin"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // This policy makes a browser refuse every load except pictures held in the page as data, and
  // allows inline styles.
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none'; img-src data:; style-src 'unsafe-inline'\">"),
            std::string::npos);
  // Rules out an absolute address in any place, even the namespace attribute of an SVG element,
  // which SVG inside HTML can do without.
  EXPECT_EQ(html.find("://"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  // Equal counts mean that each src is an embedded PNG; in the same way, the next line lets url()
  // refer to nothing but parts of the page itself.
  EXPECT_EQ(count(html, "src=\""), count(html, "src=\"data:image/png;base64,"));
  EXPECT_EQ(count(html, "url("), count(html, "url(#"));
}

// Written whole or not at all: a report that cannot be written fails the run before the table,
// naming the path and the system's reason, and leaves nothing behind; one that can replaces the
// old one.
struct WriteCase {
  std::string name;
  std::string report;  // the --report path, in the scratch folder
  // 0 where the page is written, 1 where the system prevents it, 2 where the path is one of the
  // files to score.
  int status;
  std::string said;  // in standard error
};
// GoogleTest calls this to show a case in its messages by its name, in place of a dump of its
// bytes.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

// Takes its masks from MaskReport, whose SetUp writes them afresh for each case, so a case cannot
// spoil the files of the next.
class ReportWrite : public MaskReport, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ReportWrite, WholeOrNotAtAll) {
  const WriteCase& c = GetParam();
  fs::create_directory(dir.path() / "folder");
  std::ofstream(dir.path() / "old.html") << "an old report";
  // Taken after the folder and the old report are made, so that a difference seen later comes from
  // the run alone.
  const auto before = fileswithin(dir.path(), "");
  std::vector<std::string> arguments{"masks", "--report", c.report};
  const auto names = files();
  arguments.insert(arguments.end(), names.begin(), names.end());
  const Outcome outcome = score(dir.path(), arguments);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
  if (c.status == 0) {
    // The closing tag shows that the page was written to its end.
    EXPECT_NE(readtext(dir.path() / c.report).find("</html>"), std::string::npos);
    auto after = fileswithin(dir.path(), "");
    // The report is taken out of both listings: a new one is in the second alone, and a replaced
    // one may differ. What remains must match, so a temporary file left behind would show.
    after.erase(c.report);
    auto expected = before;
    expected.erase(c.report);
    EXPECT_EQ(after, expected) << "nothing else is left beside it";
  } else {
    EXPECT_EQ(outcome.out, "") << "no table";
    EXPECT_EQ(fileswithin(dir.path(), ""), before);
    EXPECT_EQ(readtext(dir.path() / "old.html"), "an old report");
  }
}

// The two cases over a scored file differ in "./" alone, which shows that the program must
// recognise the file itself and not compare the text of the paths. A report written there would
// destroy a mask.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportWrite,
    ::testing::Values(WriteCase{"replaces_an_old_report", "old.html", 0, ""},
                      WriteCase{"into_a_new_file", "new.html", 0, ""},
                      WriteCase{"inside_a_file", "mask000021.bin/report.html", 1,
                                "imggrayscene: mask000021.bin/report.html: Not a directory"},
                      WriteCase{"over_a_folder", "folder", 1,
                                "imggrayscene: folder: Is a directory"},
                      WriteCase{"over_a_file_scored", "mask000023.bin", 2,
                                "--report mask000023.bin is a file given to score"},
                      WriteCase{"over_a_file_scored_by_another_name", "./mask000023.bin", 2,
                                "--report ./mask000023.bin is a file given to score"},
                      WriteCase{"into_a_missing_folder", "missing/report.html", 1,
                                "imggrayscene: missing/report.html: No such file or directory"}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return param.param.name; });

TEST_F(MaskReport, NoReportOfFilesThatCannotBeScored) {
  // Five bytes in place of a whole mask, in one frame of five: the four good masks must not lead
  // to a partial report.
  std::ofstream(dir.path() / "mask000022.bin") << "short";
  std::vector<std::string> arguments{"masks", "--report", "report.html"};
  const auto names = files();
  arguments.insert(arguments.end(), names.begin(), names.end());
  const Outcome outcome = score(dir.path(), arguments);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_FALSE(fs::exists(dir.path() / "report.html"));
}

// ---------------------------------------------------------------------------------------------
// Motion fields: the published fields, pair 23-24 shifted by 3.5 pixels.

TEST(Report, FlowDrawsTheErrorOfEachPixelAndBothMotions) {
  ScratchDir dir;
  const std::vector<std::string> pairs{"21-22", "22-23", "23-24", "24-25"};
  for (const std::string& pair : pairs) {
    auto bytes = readbytes(sourcepath("docs/flow/" + pair + ".flo"));
    if (pair == "23-24") {
      const auto field = readflo(sourcepath("docs/flow/23-24.flo"));
      for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i].known()) {
          // Shifting dx alone makes the length of each error 3.5 pixels, whatever the true motion
          // is.
          const float dx = field[i].dx + 3.5F;
          // A .flo file has a 12-byte header, the tag, width and height, and then dx and dy as
          // four-byte floats for each pixel. Pixel 2's dx is thus at byte 28.
          std::memcpy(&bytes.at(12 + i * 8), &dx, sizeof dx);
        }
      }
    }
    writebytes(dir.path() / (pair + ".flo"), bytes);
  }
  const Outcome outcome = score(dir.path(), {"flow", "--csv", "--report", "report.html",
                                             "21-22.flo", "22-23.flo", "23-24.flo", "24-25.flo"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string html = readtext(dir.path() / "report.html");
  const auto table = pooledofcsv(outcome.out);
  const auto page = pooledofpage(html);
  for (const char* column : {"moving", "still", "aee_moving", "aee_still", "fl", "pairs"}) {
    EXPECT_EQ(page.at(column), table.at(column)) << column;
  }
  // A pair's section is named after its first frame.
  EXPECT_EQ(worstframes(html), std::vector<std::string>{"frame-23"}) << "the other pairs are exact";
  const std::string worst = article(html, "frame-23");
  const auto drawn = pictures(worst);
  ASSERT_EQ(drawn.size(), 3U) << "the error, the true and the scored motion";
  // Every known pixel's error is 3.5, above the scale's top; unknown ones are grey.
  const auto truth = readflo(sourcepath("docs/flow/23-24.flo"));
  long known = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    known += truth[i].known() ? 1 : 0;
    EXPECT_EQ(colourat(drawn[0], i), truth[i].known() ? viridistop : unknowngrey) << i;
  }
  // The pair's row counts the same known pixels.
  const auto row = csvrow(outcome.out, "23-24");
  // Ties the picture to the table: a pixel drawn as known is one the row counted, as moving or as
  // still.
  EXPECT_EQ(std::stol(row.at("moving")) + std::stol(row.at("still")), known);
  // Arrows: the truth's on the car alone, the scored field's wherever the truth is known.
  const auto truearrows = count(worst.substr(0, worst.find("scored motion")), "<line ");
  // Starts 2000 characters before the words, a stretch truearrows has counted as well, so the two
  // counts can share some lines. The factor of ten below leaves room for that.
  const auto scoredarrows = count(worst.substr(worst.find("scored motion") - 2000), "<line ");
  EXPECT_GT(truearrows, 0U);
  // The shift gives motion to still pixels too, so the scored field has arrows far beyond the car.
  EXPECT_GT(scoredarrows, 10 * truearrows);
}

// ---------------------------------------------------------------------------------------------
// Tracks: the car's true boxes as results, id 1 then 2 (a switch at frame 23), a false box in
// frame 24, nothing in frame 25.

TEST(Report, TracksMarkTheSwitchTheFalseBoxAndTheMiss) {
  const auto truth = readgroundtruth();
  std::ostringstream results;
  // k is the frame's number within the sequence, so 1 to 4 stand for frames 21 to 24. Stopping at
  // 4 leaves frame 25's car without a box, which is the miss.
  for (int k = 1; k <= 4; ++k) {
    const Box& box = truth.at(static_cast<std::size_t>(k - 1)).box;
    // The file counts pixels from 1, hence the added ones. The right and bottom edges lie just
    // outside the box, so their differences are its size: left 10 and right 50 are written as 11
    // and 40.
    results << k << ',' << (k < 3 ? 1 : 2) << ',' << box.left + 1 << ',' << box.top + 1 << ','
            << box.right - box.left << ',' << box.bottom - box.top << ",0.9,-1,-1,-1\n";
  }
  // Far from the car and under an id of its own, so it can match nothing. Written at 101,11, it
  // must be drawn at 100,10.
  results << "4,9,101,11,20,20,0.5,-1,-1,-1\n";
  ScratchDir dir;
  std::ofstream(dir.path() / "results.txt") << results.str();
  const Outcome outcome = score(dir.path(), {"boxes", "--csv", "--sequence", "21-25", "--report",
                                             "report.html", "results.txt"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string html = readtext(dir.path() / "report.html");
  const auto table = pooledofcsv(outcome.out);
  const auto page = pooledofpage(html);
  for (const char* column : {"hota", "mota", "idf1", "idsw", "fp", "fn", "matches"}) {
    EXPECT_EQ(page.at(column), table.at(column)) << column;
  }
  // One error each: the earliest first.
  EXPECT_EQ(worstframes(html), (std::vector<std::string>{"frame-23", "frame-24", "frame-25"}));
  EXPECT_NE(html.find("1 identity switch (23)"), std::string::npos) << "marked on the timeline";
  const std::string switched = article(html, "frame-23");
  EXPECT_NE(switched.find(">id 2 switch</text>"), std::string::npos);
  EXPECT_NE(switched.find(">true 1</text>"), std::string::npos);
  // The boxes where the picture's pixels are: the benchmark's 1-based box, less one.
  const Box& car = truth.at(2).box;
  std::ostringstream rect;
  // <rect class="box" x="L.00" y="T.00" width="W.00" height="H.00"
  const auto attribute = [&](const char* name, int value) {
    return std::string(name) + "=" + '"' + std::to_string(value) + ".00" + '"';
  };
  // Left open after the height, so that further attributes of the element do not matter to the
  // search.
  rect << R"(<rect class="box" )" << attribute("x", car.left) << ' ' << attribute("y", car.top)
       << ' ' << attribute("width", car.right - car.left) << ' '
       << attribute("height", car.bottom - car.top);
  EXPECT_EQ(count(switched, rect.str()), 2U) << rect.str() << ": the true box and the result's";
  const std::string falsebox = article(html, "frame-24");
  EXPECT_NE(falsebox.find(">id 9 false</text>"), std::string::npos);
  EXPECT_NE(falsebox.find("<rect class=\"box\" x=\"100.00\" y=\"10.00\" width=\"20.00\""),
            std::string::npos);
  // The car's box in the frame after the switch: the label has no "switch", since the mark belongs
  // to the frame where the id changed.
  EXPECT_NE(falsebox.find(">id 2</text>"), std::string::npos);
  EXPECT_NE(article(html, "frame-25").find(">true 1 missed</text>"), std::string::npos);
  // Counted over the whole page: one picture for each of the three sections and none elsewhere.
  EXPECT_EQ(pictures(html).size(), 3U);
}

// The timeline marks the scene's events where they happen: the light switch and the stop, and
// under a low frame rate at the first frame that shows their moment.
TEST(Report, TimelineMarksTheScenesEvents) {
  ScratchDir dir;
  // Each set of conditions is also the name of the folder its render goes to, which --truth and
  // the path of the results then use.
  for (const auto& [conditions, marks] :
       {std::pair<std::string, std::vector<std::string>>{
            "light-switch,stop",
            {"light switch (31)", "car brakes (30)", "car stands (36)", "car drives off (51)"}},
        {"low-framerate,light-switch", {"light switch (31)", "car enters (20)"}}}) {
    RunOptions render;
    render.arguments = {"render", "--condition", conditions, "1-60", conditions};
    ASSERT_EQ(runprogram(imggrayscene, dir.path(), render).status, 0);
    // The render's own boxes are the results, so the timeline has no tracking errors and the marks
    // looked for come from the scene.
    const Outcome outcome = score(dir.path(), {"boxes", "--report", "report.html", "--truth",
                                               conditions, conditions + "/mot/gt/gt.txt"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string html = readtext(dir.path() / "report.html");
    for (const std::string& mark : marks) {
      // The bracket before and the tag after make the whole label match, frame number included.
      EXPECT_NE(html.find(">" + mark + "</text>"), std::string::npos) << conditions << ": " << mark;
    }
  }
}

// A perfect result has no worst frame to draw, and says so. Its timeline marks no event: the car,
// in view from the first frame scored on, does not enter there.
TEST(Report, PerfectResultsHaveNoWorstFrames) {
  ScratchDir dir;
  const Outcome outcome =
      score(dir.path(), {"boxes", "--sequence", "21-25", "--report", "report.html",
                         sourcepath("docs/mot/gt/gt.txt").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string html = readtext(dir.path() / "report.html");
  EXPECT_TRUE(worstframes(html).empty());
  EXPECT_NE(html.find("none, not one frame has an error"), std::string::npos);
  EXPECT_EQ(html.find(" enters ("), std::string::npos);
  EXPECT_EQ(html.find(" has left ("), std::string::npos);
}

// A large picture is shown at a fraction of its size, an error of one pixel still in sight.
TEST(Report, LargePicturesShrinkKeepingEachError) {
  ScratchDir dir;
  constexpr int w = 1280;
  constexpr int h = 960;
  std::vector<std::string> arguments{"masks", "--size", "1280x960", "--report", "report.html"};
  for (int frame = 21; frame <= 22; ++frame) {
    // An empty mask finds no car pixel, so both frames have an F-measure of 0 and the number of
    // errors has to decide their order.
    std::vector<unsigned char> mask(std::size_t{w} * h, 0);
    if (frame == 22) {
      // Odd in both directions, so that shrinking by keeping the even columns and rows would lose
      // it. Halved and rounded down, it belongs at column 500, row 250 of the picture shown.
      mask[pixelindex(1001, 501, w)] = 255;  // the sky: a false positive of one pixel
    }
    const std::string name = "mask" + zeropadded(frame, 6) + ".bin";
    writebytes(dir.path() / name, mask);
    arguments.push_back(name);
  }
  const Outcome outcome = score(dir.path(), arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string html = readtext(dir.path() / "report.html");
  EXPECT_EQ(worstframes(html), (std::vector<std::string>{"frame-22", "frame-21"}))
      << "the same F-measure, 0; frame 22 has the more errors";
  const auto drawn = pictures(article(html, "frame-22"));
  ASSERT_EQ(drawn.size(), 1U);
  ASSERT_EQ(drawn[0].width, 640);
  ASSERT_EQ(drawn[0].height, 480);
  EXPECT_EQ(colourat(drawn[0], pixelindex(500, 250, 640)), vermillion);
  long falsepositives = 0;
  long missed = 0;
  for (std::size_t i = 0; i < std::size_t{640} * 480; ++i) {
    falsepositives += colourat(drawn[0], i) == vermillion ? 1 : 0;
    missed += colourat(drawn[0], i) == blue ? 1 : 0;
  }
  // Exactly one: the error must survive the shrinking without spreading to the pixels beside it.
  EXPECT_EQ(falsepositives, 1);
  EXPECT_GT(missed, 1000) << "the car, all missed";
  EXPECT_NE(html.find("(at 1/2 of its size"), std::string::npos);
}

// The whole pass, with an error in every frame: the page stays small.
TEST(Report, OfSixtyFramesStaysUnderTwoMegabytes) {
  ScratchDir dir;
  RunOptions render;
  render.arguments = {"render", "1-60", "pass"};
  ASSERT_EQ(runprogram(imggrayscene, dir.path(), render).status, 0);
  std::vector<std::string> arguments{"masks", "--report", "report.html", "--truth", "pass"};
  for (int frame = 1; frame <= 60; ++frame) {
    const std::string name = "pass/masks/gt" + zeropadded(frame, 6) + ".png";
    auto labels = readgray(dir.path() / name).pixels;
    // The car becomes background and all else becomes change, so each pixel that is scored counts
    // as an error.
    std::transform(labels.begin(), labels.end(), labels.begin(),
                   [](unsigned char v) { return v == 255 ? 0 : 255; });  // everything wrong
    const std::string mask = "m" + zeropadded(frame, 6) + ".bin";
    writebytes(dir.path() / mask, std::vector<unsigned char>(labels.begin(), labels.end()));
    arguments.push_back(mask);
  }
  const Outcome outcome = score(dir.path(), arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto bytes = fs::file_size(dir.path() / "report.html");
  EXPECT_LT(bytes, 2'000'000U);
  // All 60 frames have errors, yet four are drawn. This limit keeps the embedded pictures from
  // growing with the number of frames.
  EXPECT_EQ(worstframes(readtext(dir.path() / "report.html")).size(), 4U);
}

}  // namespace
