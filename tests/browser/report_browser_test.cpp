// imggrayscene score --report, opened in a real browser (Chromium, headless): the page of each
// kind, made from a render of the whole pass, draws (its pictures decode, its plots are there and
// have a size), breaks no rule of its own policy and logs no error, shows the numbers the table
// prints, and its screenshot shows the colours of its key. A copy of a page with a broken picture
// and a picture from the network shows that the check sees both.
//
// Without Chromium the suite is skipped, unless IMGGRAY_REQUIRE_BROWSER is set (as CI sets it).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;
const std::string chromium = CHROMIUM_PATH;

void writetext(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

Outcome run(const fs::path& workdir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return runprogram(imggrayscene, workdir, options);
}

// What the page found in itself once loaded, written into it by the check below: one line per
// finding, "images TOTAL DECODED", "timeline SVGS LINES WIDTH HEIGHT", "figure COLUMN TEXT",
// "line SEQUENCE COLUMN TEXT" (a dataset's line per sequence), "links TOTAL RESOLVED" (links
// within the page), "labels TOTAL OUTSIDE OVERLAPPING" (the texts drawn in the pictures and the
// timelines, those reaching outside their drawing, and the pairs of one drawing that overlap, as
// the browser lays them out), "problem WHAT".
constexpr std::string_view check = R"(<script>
(function () {
  var problems = [];
  window.addEventListener("error", function (e) {
    var what = e.message || (e.target && e.target.tagName + " " + String(e.target.src).slice(0, 60));
    problems.push("error " + what);
  }, true);
  document.addEventListener("securitypolicyviolation", function (e) {
    problems.push("policy " + e.violatedDirective + " " + e.blockedURI);
  });
  window.addEventListener("load", function () {
    var out = [];
    var decoded = 0;
    for (var i = 0; i < document.images.length; i++) {
      var image = document.images[i];
      if (image.complete && image.naturalWidth > 0) decoded++;
    }
    out.push("images " + document.images.length + " " + decoded);
    var plots = document.querySelectorAll("svg.timeline");
    var box = plots.length ? plots[0].getBoundingClientRect() : {width: 0, height: 0};
    out.push("timeline " + plots.length + " " +
             document.querySelectorAll("svg.timeline polyline").length + " " +
             Math.round(box.width) + " " + Math.round(box.height));
    document.querySelectorAll("dd[data-column]").forEach(function (d) {
      out.push("figure " + d.dataset.column + " " + d.innerText);
    });
    document.querySelectorAll("td[data-sequence]").forEach(function (d) {
      out.push("line " + d.dataset.sequence + " " + d.dataset.column + " " + d.innerText);
    });
    var links = document.querySelectorAll("a[href^='#']");
    var resolved = 0;
    links.forEach(function (a) {
      if (document.getElementById(a.getAttribute("href").slice(1))) resolved++;
    });
    out.push("links " + links.length + " " + resolved);
    var labels = 0, outside = 0, overlapping = 0;
    document.querySelectorAll(".picture svg, svg.timeline").forEach(function (svg) {
      var view = svg.viewBox.baseVal;
      var texts = svg.querySelectorAll(svg.classList.contains("timeline") ? "g.event text" : "text");
      var boxes = [];
      texts.forEach(function (t) {
        var b = t.getBBox();
        labels++;
        if (b.x < view.x - 0.5 || b.y < view.y - 0.5 || b.x + b.width > view.x + view.width + 0.5 ||
            b.y + b.height > view.y + view.height + 0.5) outside++;
        boxes.forEach(function (o) {
          var w = Math.min(b.x + b.width, o.x + o.width) - Math.max(b.x, o.x);
          var h = Math.min(b.y + b.height, o.y + o.height) - Math.max(b.y, o.y);
          if (w > 0.5 && h > 0.5) overlapping++;
        });
        boxes.push(b);
      });
    });
    out.push("labels " + labels + " " + outside + " " + overlapping);
    problems.forEach(function (p) { out.push("problem " + p); });
    var pre = document.createElement("pre");
    pre.id = "imggray-check";
    pre.textContent = out.join("\n");
    document.body.appendChild(pre);
  });
})();
</script>
)";

struct Browser {
  std::string dom;     // the page as the browser left it
  std::string errors;  // what it logged
};

// Runs Chromium headless on a page with `arguments`, its own profile in `profile`.
Browser browse(const fs::path& page, const fs::path& profile,
               const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = {"--headless",
                       "--no-sandbox",
                       "--disable-gpu",
                       "--no-first-run",
                       "--enable-logging=stderr",
                       "--v=0",
                       "--user-data-dir=" + profile.string()};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.arguments.push_back("file://" + fs::absolute(page).string());
  const Outcome outcome = runprogram(chromium, profile, options);
  return {outcome.out, outcome.err};
}

// The check's findings in a page: its lines.
std::vector<std::string> findings(const fs::path& report, const fs::path& profile) {
  std::string html = readtext(report);
  const auto head = html.find("<head>");
  if (head == std::string::npos) {
    return {"problem no <head>"};
  }
  // Before the page's policy, which lets no script run after it.
  html.insert(head + 6, "\n" + std::string(check));
  const fs::path checked = report.parent_path() / ("checked-" + report.filename().string());
  writetext(checked, html);
  const Browser browser = browse(checked, profile, {"--virtual-time-budget=5000", "--dump-dom"});
  const auto start = browser.dom.find("<pre id=\"imggray-check\">");
  if (start == std::string::npos) {
    return {"problem the check wrote nothing: " + browser.errors.substr(0, 400)};
  }
  const auto end = browser.dom.find("</pre>", start);
  std::vector<std::string> lines;
  std::istringstream text(browser.dom.substr(start + 24, end - start - 24));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  // The browser's own log of the page's console and of what it refused.
  std::istringstream log(browser.errors);
  for (std::string line; std::getline(log, line);) {
    if (line.find(":CONSOLE") != std::string::npos ||
        line.find("Refused to") != std::string::npos) {
      lines.push_back("problem console " + line);
    }
  }
  return lines;
}

std::map<std::string, std::string> pooledfigures(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> figures;
  for (const std::string& line : lines) {
    if (line.rfind("figure ", 0) == 0) {
      const auto space = line.find(' ', 7);
      figures[line.substr(7, space - 7)] = line.substr(space + 1);
    }
  }
  return figures;
}

std::vector<std::string> problems(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [](const std::string& line) { return line.rfind("problem ", 0) == 0; });
  return found;
}

std::string linestarting(const std::vector<std::string>& lines, const std::string& start) {
  const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(start, 0) == 0;
  });
  return found == lines.end() ? std::string() : *found;
}

// A render of the whole pass, with the van, and three programs' results scored with a report.
class BrowserReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (chromium.empty()) {
      return;
    }
    dir = std::make_unique<ScratchDir>();
    const fs::path& at = dir->path();
    ASSERT_EQ(run(at, {"render", "--condition", "traffic", "1-60", "pass"}).status, 0);
    fs::create_directories(at / "profile");
    // Masks: the vehicles' labels, two pixels to the right.
    std::vector<std::string> masks{"score",      "masks",   "--csv", "--report",
                                   "masks.html", "--truth", "pass"};
    for (int frame = 1; frame <= 60; ++frame) {
      const auto labels = readgray(at / ("pass/masks/gt" + zeropadded(frame, 6) + ".png")).pixels;
      std::string mask(labels.size(), '\0');
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const bool vehicle = i % 160 >= 2 && labels[i - 2] == 255;
        mask[i] = static_cast<char>(vehicle ? 255 : 0);
      }
      const std::string name = "m" + zeropadded(frame, 6) + ".bin";
      writetext(at / name, mask);
      masks.push_back(name);
    }
    // Fields: the true forward motion, one pixel more to the right where it is known.
    std::vector<std::string> flow{"score",     "flow",    "--csv", "--report",
                                  "flow.html", "--truth", "pass"};
    for (int frame = 1; frame < 60; ++frame) {
      const std::string pair = zeropadded(frame, 2) + "-" + zeropadded(frame + 1, 2) + ".flo";
      std::string bytes = readtext(at / "pass/flow" / pair);
      for (std::size_t at4 = 12; at4 + 8 <= bytes.size(); at4 += 8) {
        float dx = 0.0F;
        std::memcpy(&dx, &bytes[at4], sizeof dx);
        if (dx < 1e9F) {
          dx += 1.0F;
          std::memcpy(&bytes[at4], &dx, sizeof dx);
        }
      }
      writetext(at / pair, bytes);
      flow.push_back(pair);
    }
    // Tracks: the true boxes, the car's id changed from frame 30, frames 40 to 42 left out.
    std::istringstream gt(readtext(at / "pass/mot/gt/gt.txt"));
    std::ostringstream tracks;
    for (std::string line; std::getline(gt, line);) {
      const int frame = std::stoi(line);
      const int id = std::stoi(line.substr(line.find(',') + 1));
      if (frame >= 40 && frame <= 42) {
        continue;
      }
      const std::string rest = line.substr(line.find(',', line.find(',') + 1));
      tracks << frame << ',' << (id == 1 && frame >= 30 ? 7 : id) << rest << '\n';
    }
    writetext(at / "tracks.txt", tracks.str());
    for (const auto& arguments :
         {masks, flow,
          std::vector<std::string>{"score", "boxes", "--csv", "--report", "boxes.html", "--truth",
                                   "pass", "tracks.txt"}}) {
      const Outcome outcome = run(at, arguments);
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      tables[arguments[1]] = pooled(outcome.out);
    }
  }
  static void TearDownTestSuite() { dir.reset(); }

  void SetUp() override {
    if (chromium.empty()) {
      if (std::getenv("IMGGRAY_REQUIRE_BROWSER") != nullptr) {
        FAIL() << "IMGGRAY_REQUIRE_BROWSER is set and no chromium was found at configure time";
      }
      GTEST_SKIP() << "no chromium (Debian package chromium) found at configure time";
    }
  }

  static std::unique_ptr<ScratchDir> dir;
  static std::map<std::string, std::map<std::string, std::string>> tables;
};

std::unique_ptr<ScratchDir> BrowserReport::dir;
std::map<std::string, std::map<std::string, std::string>> BrowserReport::tables;

// Each kind's page: drawn, quiet, and with the table's numbers.
class EachKind : public BrowserReport, public ::testing::WithParamInterface<std::string> {};

TEST_P(EachKind, DrawsQuietlyWithTheTablesNumbers) {
  const std::string& kind = GetParam();
  const fs::path& at = dir->path();
  const auto lines = findings(at / (kind + ".html"), at / "profile");
  EXPECT_EQ(problems(lines), std::vector<std::string>{});
  // Every picture decoded: four worst frames, one picture each (three for motion).
  const std::string images = kind == "flow" ? "images 12 12" : "images 4 4";
  EXPECT_EQ(linestarting(lines, "images "), images);
  // The timeline is there, with its lines, at its size; for motion a second, of Fl.
  const std::string timeline = linestarting(lines, "timeline ");
  int plots = 0;
  int polylines = 0;
  int width = 0;
  int height = 0;
  std::istringstream(timeline.substr(9)) >> plots >> polylines >> width >> height;
  EXPECT_EQ(plots, kind == "flow" ? 2 : 1) << timeline;
  EXPECT_GE(polylines, kind == "masks" ? 1 : 2) << timeline;
  EXPECT_GT(width, 400) << timeline;
  EXPECT_GT(height, 100) << timeline;
  // The figures as the browser shows them are the table's.
  const auto shown = pooledfigures(lines);
  const auto& table = tables.at(kind);
  std::size_t compared = 0;
  for (const auto& [column, value] : table) {
    if (!value.empty() && column != (kind == "flow" ? "pair" : "frame")) {
      EXPECT_EQ(shown.contains(column) ? shown.at(column) : "(not shown)", value) << column;
      ++compared;
    }
  }
  EXPECT_EQ(shown.size(), compared);
  EXPECT_GT(compared, 10U);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::Values("masks", "flow", "boxes"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });

// The screenshot of the masks' page shows the key's colours: the pictures were drawn.
TEST_F(BrowserReport, ScreenshotShowsThePicturesColours) {
  const fs::path& at = dir->path();
  const fs::path shot = at / "masks.png";
  (void)browse(at / "masks.html", at / "profile",
               {"--hide-scrollbars", "--window-size=1200,2400", "--screenshot=" + shot.string()});
  const Png picture = readpng(shot);
  ASSERT_EQ(picture.width, 1200);
  ASSERT_EQ(picture.height, 2400);
  constexpr std::size_t pixels = std::size_t{1200} * 2400;
  const std::size_t channels = picture.pixels.size() / pixels;
  ASSERT_GE(channels, 3U);
  const auto seen = [&](const std::array<int, 3>& colour) {
    for (std::size_t i = 0; i + 2 < picture.pixels.size(); i += channels) {
      if (std::abs(picture.pixels[i] - colour[0]) <= 2 &&
          std::abs(picture.pixels[i + 1] - colour[1]) <= 2 &&
          std::abs(picture.pixels[i + 2] - colour[2]) <= 2) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(seen({213, 94, 0})) << "false positives, vermillion";
  EXPECT_TRUE(seen({0, 114, 178})) << "false negatives, blue";
  EXPECT_TRUE(seen({240, 228, 66})) << "true positives, yellow";
  // Kept beside the build for a person to look at.
  std::error_code error;
  fs::copy_file(shot, fs::path(SCREENSHOT_DIR) / "report-masks.png",
                fs::copy_options::overwrite_existing, error);
}

// A dataset's page: a line per sequence with the table's numbers, each linked to its section,
// which draws its timeline and its worst frames (three of the four with a miss); quiet, every
// picture decoded.
TEST_F(BrowserReport, DatasetPageLinksALinePerSequence) {
  const fs::path& at = dir->path();
  ASSERT_EQ(run(at, {"dataset", "--seeds", "5-7", "--frames", "1-6", "data"}).status, 0);
  // The true boxes, each sequence's first box of every frame from the third left out.
  fs::create_directories(at / "results");
  for (const std::string name : {"road-0000000005", "road-0000000006", "road-0000000007"}) {
    std::istringstream gt(readtext(at / "data/train" / name / "gt/gt.txt"));
    std::ostringstream tracks;
    int lastframe = 0;
    for (std::string line; std::getline(gt, line);) {
      const int frame = std::stoi(line);
      if (frame >= 3 && frame != lastframe) {
        lastframe = frame;
        continue;
      }
      lastframe = frame;
      tracks << line << '\n';
    }
    writetext(at / "results" / (name + ".txt"), tracks.str());
  }
  const Outcome outcome =
      run(at, {"score", "boxes", "--csv", "--report", "data.html", "--truth", "data", "results"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto lines = findings(at / "data.html", at / "profile");
  EXPECT_EQ(problems(lines), std::vector<std::string>{});
  EXPECT_EQ(linestarting(lines, "links "), "links 3 3");
  EXPECT_EQ(linestarting(lines, "images "), "images 9 9") << "each sequence's worst three";
  EXPECT_EQ(linestarting(lines, "timeline ").substr(0, 11), "timeline 3 ");
  // Each line's figures as the table prints them.
  std::map<std::string, std::vector<std::string>> table;
  std::istringstream csv(outcome.out);
  std::vector<std::string> columns;
  for (std::string row; std::getline(csv, row);) {
    std::vector<std::string> cells;
    std::istringstream fields(row);
    for (std::string cell; std::getline(fields, cell, ',');) {
      cells.push_back(cell);
    }
    if (columns.empty()) {
      columns = cells;
    } else {
      table[cells.front()] = cells;
    }
  }
  std::size_t compared = 0;
  for (const std::string& line : lines) {
    if (line.rfind("line ", 0) != 0) {
      continue;
    }
    std::istringstream words(line.substr(5));
    std::string sequence;
    std::string column;
    std::string shown;
    words >> sequence >> column >> shown;
    const auto place = std::find(columns.begin(), columns.end(), column);
    ASSERT_NE(place, columns.end()) << line;
    ASSERT_TRUE(table.contains(sequence)) << line;
    EXPECT_EQ(shown, table.at(sequence)[static_cast<std::size_t>(place - columns.begin())]) << line;
    ++compared;
  }
  EXPECT_EQ(compared, 4U * 7U) << "three sequences and the combined line, seven figures each";
}

// Box labels stay inside their picture and apart, and the timeline's events' names apart, where
// objects crowd: seed 4's vehicles passing at 160 x 120, three or four a frame, the results their
// true boxes a pixel to the right (each box labelled twice), one car's id switched in frame 12 (an
// identity switch beside the others' coming and going) and false boxes at the left and bottom
// edges in frame 13. A label with no room left is its box's title alone.
TEST_F(BrowserReport, LabelsStayInsideTheirPictureAndApart) {
  const fs::path& at = dir->path();
  ASSERT_EQ(run(at, {"render", "--seed", "4", "1-30", "crowd"}).status, 0);
  std::istringstream gt(readtext(at / "crowd/mot/gt/gt.txt"));
  std::ostringstream tracks;
  for (std::string line; std::getline(gt, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) {
      cells.push_back(cell);
    }
    const int frame = std::stoi(cells[0]);
    const int id = std::stoi(cells[1]) == 61 && frame >= 12 ? 77 : std::stoi(cells[1]);
    tracks << frame << ',' << id << ',' << std::stod(cells[2]) + 1.0 << ',' << cells[3] << ','
           << cells[4] << ',' << cells[5] << ",1,-1,-1,-1\n";
  }
  tracks << "13,500,1,50,30,20,1,-1,-1,-1\n13,501,140,90,30,20,1,-1,-1,-1\n";
  writetext(at / "crowd.txt", tracks.str());
  const Outcome outcome =
      run(at, {"score", "boxes", "--report", "crowd.html", "--truth", "crowd", "crowd.txt"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto lines = findings(at / "crowd.html", at / "profile");
  EXPECT_EQ(problems(lines), std::vector<std::string>{});
  const std::string labels = linestarting(lines, "labels ");
  int total = -1;
  int outside = -1;
  int overlapping = -1;
  std::istringstream(labels.substr(7)) >> total >> outside >> overlapping;
  EXPECT_GT(total, 15) << labels;
  EXPECT_EQ(outside, 0) << labels;
  EXPECT_EQ(overlapping, 0) << labels;
}

// The check sees a picture that does not decode and one fetched from the network.
TEST_F(BrowserReport, CheckSeesABrokenPictureAndAFetch) {
  const fs::path& at = dir->path();
  std::string html = readtext(at / "masks.html");
  const auto body = html.find("<body>") + 6;
  html.insert(body,
              "<img alt=\"broken\" src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA\">"
              "<img alt=\"fetched\" src=\"http://127.0.0.1:9/x.png\">");
  writetext(at / "broken.html", html);
  const auto lines = findings(at / "broken.html", at / "profile");
  EXPECT_EQ(linestarting(lines, "images "), "images 6 4");
  const auto found = problems(lines);
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& line) {
    return line.find("policy img-src http://127.0.0.1:9/x.png") != std::string::npos;
  })) << ::testing::PrintToString(found);
  EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                          [](const std::string& line) {
                            return line.rfind("problem console ", 0) == 0 &&
                                   line.find("127.0.0.1:9") != std::string::npos;
                          }))
      << "the browser's console said so too: " << ::testing::PrintToString(found);
}

}  // namespace
