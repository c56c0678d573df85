// The HTML report of a scoring (score --report): one page that opens offline in any browser and
// fetches nothing (its pictures are PNG in data: URLs, its plots inline SVG, and its policy allows
// nothing else), with what was scored against which truth, the pooled figures and the
// requirements, the timeline of the per-frame figure with the scene's events, the worst frames
// drawn, and every row of the table.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>

#include "png/png.h"
#include "scoring/scoring.h"
#include "support/parallel.h"

namespace scene {

// Interpolates linearly between neighbouring viridis stops. The error is scaled by errorscaletop
// and clamped, so one beyond the top takes the last stop's colour and one at half of it lands
// halfway along the stops.
Rgb errorcolour(double error) {
  const double at = std::clamp(error / errorscaletop, 0.0, 1.0) * (viridisstops.size() - 1);
  // At the top of the scale the position equals the last index. Holding the lower stop to the last
  // but one keeps below + 1 inside the array, and part is then 1, which gives the last stop
  // itself.
  const auto below = std::min(static_cast<std::size_t>(at), viridisstops.size() - 2);
  const double part = at - static_cast<double>(below);
  Rgb colour{};
  for (std::size_t c = 0; c < colour.size(); ++c) {
    const double low = viridisstops[below][c];
    const double high = viridisstops[below + 1][c];
    // The difference is taken in double, so a channel that falls from one stop to the next works
    // as well as one that rises. The result lies between two byte values and fits a byte once
    // rounded.
    colour[c] = static_cast<std::uint8_t>(std::lround(low + part * (high - low)));
  }
  return colour;
}

// Exposes the rendering to a grey frame and writes each grey value three times in a row, giving
// packed RGB of three bytes a pixel, the layout picturehtml hands to the PNG encoder.
std::vector<std::uint8_t> framepicture(const Renderer& renderer, const Rendered& rendered) {
  const Gray8 frame = renderer.expose(rendered);
  std::vector<std::uint8_t> rgb(frame.size() * 3);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, frame[i]);
  }
  return rgb;
}

// Writes the content to a new file beside the target, flushes it to disk and renames it over the
// target, so that a reader of the path finds the former file or the whole new one, not a
// half-written one. A failure throws std::runtime_error with the path and the system's message.
void writewhole(const fs::path& path, const std::string& content) {
  // Takes the error number as an argument rather than reading errno, because calls made between a
  // failure and its report may change errno.
  const auto fail = [&](int error) {
    throw std::runtime_error(path.string() + ": " + std::strerror(error));
  };
  // A path that ends in a slash has no file name to stage or rename to, so it is refused here
  // before anything is created.
  if (path.filename().empty()) {
    fail(EISDIR);
  }
  // A name of its own beside the file, so that the rename stays within one file system.
  std::random_device random;
  // For out/report.html and a random number of 123 this gives out/.report.html.123~, hidden by its
  // leading dot.
  const fs::path staged =
      path.parent_path() / ("." + path.filename().string() + "." + std::to_string(random()) + "~");
  // O_EXCL makes the open fail if the name is already taken, so a file that happens to bear it is
  // not overwritten. The mode 0666 is narrowed by the process's umask.
  const int out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    fail(errno);
  }
  std::size_t written = 0;
  int error = 0;
  // write may take fewer bytes than it is offered, so the loop goes on from the count written so
  // far. Empty content skips the loop and still yields an empty file.
  while (written < content.size()) {
    const ssize_t wrote = ::write(out, content.data() + written, content.size() - written);
    if (wrote < 0 && errno != EINTR) {
      error = errno;
      break;
    }
    // An interrupted write returns -1 with EINTR. It adds nothing here, and the same bytes are
    // offered again.
    written += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
  }
  // The data has to reach the disk before the rename. Otherwise a crash could leave the final name
  // on a file whose content was not yet stored.
  if (error == 0 && ::fsync(out) != 0) {
    error = errno;
  }
  // The descriptor is closed on the failing paths too. An error from close counts, since some file
  // systems report a failed write only then, but it does not replace an earlier one.
  if (::close(out) != 0 && error == 0) {
    error = errno;
  }
  // rename replaces an existing target in one step. It is reached only when writing, flushing and
  // closing have succeeded.
  if (error == 0 && std::rename(staged.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  // Whatever step failed, the staged file is still under its own name, so it is removed before the
  // exception leaves. The error number was saved earlier, so unlink cannot change what is
  // reported.
  if (error != 0) {
    (void)::unlink(staged.c_str());
    fail(error);
  }
}

namespace {

// How many of the worst frames the report draws.
constexpr std::size_t worstshown = 4;

// Text for HTML, its markup characters escaped.
std::string escaped(std::string_view text) {
  // The text is read once, character by character, so the ampersands of the entities written here
  // are not escaped a second time. Both kinds of quote are replaced, which lets the result stand
  // inside an attribute value as well as between tags.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Two lowercase digits a channel, the high four bits first: 230, 159, 0 becomes #e69f00, as 230 is
// 14 * 16 + 6 and 159 is 9 * 16 + 15.
std::string hexof(const Rgb& colour) {
  std::string out = "#";
  constexpr std::string_view digits = "0123456789abcdef";
  for (const std::uint8_t c : colour) {
    out += digits[c >> 4U];
    out += digits[c & 15U];
  }
  return out;
}

// A coordinate of a plot or a mark, to two decimals.
std::string coordinate(double value) {
  // Fixed notation keeps very small and very large values from being written with an exponent; a
  // third gives 0.33.
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  text << value;
  return text.str();
}

// A column's cell of a row as a number: NaN where it holds none.
double numberin(const Row& row, Kind kind, std::string_view column) {
  // A row's cells stand in the order of columnsof(kind), so the position of the name among the
  // columns is the index of the cell.
  const auto& columns = columnsof(kind);
  const auto at =
      static_cast<std::size_t>(std::find(columns.begin(), columns.end(), column) - columns.begin());
  // The cell is read with at, which checks the index: a name that is not among the columns gives
  // the position past the last one, and for a row as long as the columns that throws
  // std::out_of_range.
  if (const auto* count = std::get_if<long>(&row.at(at))) {
    return static_cast<double>(*count);
  }
  if (const auto* figure = std::get_if<double>(&row.at(at))) {
    return *figure;
  }
  return std::nan("");
}

// A line of the timeline: a figure per frame (NaN where it has none), drawn in a colour and a
// dash pattern of its own.
struct Series {
  std::string name;
  Rgb colour;
  std::string dash;  // SVG's stroke-dasharray; empty for a solid line
  // Ordered by frame, which timeline relies on to join neighbouring frames and to find the gaps
  // between them.
  std::map<int, double> values;
};

// A moment of the sequence marked on the timeline.
struct Event {
  int frame;
  std::string text;
};

// A frame the report draws, for what its figure says.
struct Worst {
  std::size_t index;  // the file's, or for tracks the frame's
  int frame;
  double badness;   // the larger the worse
  double tiebreak;  // of equal badness, the larger the worse
  std::string heading;
};

// The events of the scene in frames first to last: the car (and the van) entering and leaving
// the picture, the light switching, the car braking, standing and driving off.
std::vector<Event> sceneevents(const Conditions& conditions, int first, int last) {
  std::vector<Event> events;
  const auto inview = [&](const std::string& name, auto extent) {
    // The state at the first frame is only the starting point: a car already in the picture there
    // gives no event. An event carries the first frame of the new state.
    bool before = extent(first).inpicture > 0.0;
    for (int frame = first + 1; frame <= last; ++frame) {
      const bool now = extent(frame).inpicture > 0.0;
      if (now != before) {
        events.push_back({frame, name + (now ? " enters" : " has left")});
      }
      before = now;
    }
  };
  inview("car", [&](int frame) { return carextent(frame, conditions); });
  // The van is asked about only where the conditions have traffic.
  if (conditions.traffic) {
    inview("van", [&](int frame) { return vanextent(frame, conditions); });
  }
  // The later marks follow from the braking by adding durations: braking at frame 40 for 10 frames
  // and standing for 20 gives marks at 40, 50 and 70.
  const std::array<Event, 4> marks{
      {{conditions.switchframe, "light switch"},
       {conditions.brakeframe, "car brakes"},
       {conditions.brakeframe + conditions.brakeframes, "car stands"},
       {conditions.brakeframe + conditions.brakeframes + conditions.standframes,
        "car drives off"}}};
  for (std::size_t k = 0; k < marks.size(); ++k) {
    // The first mark depends on the light switch and the other three on the braking. A frame of 0
    // or less means that the thing does not happen.
    const bool happens = k == 0 ? conditions.switchframe > 0 : conditions.brakeframe > 0;
    if (happens && marks[k].frame >= first && marks[k].frame <= last) {
      events.push_back(marks[k]);
    }
  }
  // A stable sort, so that events of one frame keep the order in which they were added: the car,
  // the van, then the marks.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  return events;
}

// An axis from 0 that holds `largest`: its top, 1, 2 or 5 times a power of ten (at least 1 for
// counts), and how many steps of round size it has.
struct Axis {
  double top;
  int steps;
};
// Finds the power of ten at or below the largest value and takes the first of 1, 2 and 5 times it
// that reaches the value: 37 has the power 10, 10 and 20 are too small, and the top is 50.
Axis axisfor(double largest, bool counts) {
  // Written as a negated comparison so that NaN is caught together with zero and negative values.
  // These and infinity have no usable logarithm and get an axis from 0 to 1.
  if (!(largest > 0.0) || !std::isfinite(largest)) {
    return {1.0, counts ? 1 : 5};
  }
  const double power = std::pow(10.0, std::floor(std::log10(largest)));
  // Kept where 5 times the power is still too small: 70 gets a top of 100.
  double top = 10.0 * power;
  for (const double step : {1.0, 2.0, 5.0}) {
    if (step * power >= largest) {
      top = step * power;
      break;
    }
  }
  top = counts ? std::max(top, 1.0) : top;
  // Dividing the top by its own power of ten leaves its leading digit. A 2 is cut into four steps,
  // so that 20 is marked at 0, 5, 10, 15 and 20; tops of 1 and 5 divide evenly into five.
  const bool two = std::lround(top / std::pow(10.0, std::floor(std::log10(top)))) == 2;
  const int steps = two ? 4 : 5;
  // Counts need whole-numbered ticks, so a top smaller than the number of steps gets one step for
  // each unit: a top of 2 is marked at 0, 1 and 2, not at halves.
  return {top, counts && top < steps ? static_cast<int>(top) : steps};
}

// A value of an axis: as short as it reads exactly, to six decimals at most.
std::string axisvalue(double value) {
  std::ostringstream text;
  // The default stream format drops trailing zeros, so three fifths of an axis to 1 reads 0.6 and
  // its top reads 1.
  text << std::round(value * 1e6) / 1e6;
  return text.str();
}

// The timeline as inline SVG: the series against the frame, the events as dashed lines, the
// worst frames as shaded bands; each point says its frame and value when pointed at.
std::string timeline(const std::string& figure, const std::vector<Series>& series,
                     const std::vector<Event>& events, const std::vector<Worst>& worst, int first,
                     int last, std::optional<double> top, bool counts) {
  // The lengths are in units of the SVG's viewBox, which comes to 836 by 294 with the margins. The
  // style sheet scales the whole to the page, so the text and the lines keep their proportions.
  constexpr double plotwidth = 760.0;
  constexpr double plotheight = 220.0;
  constexpr double left = 60.0;
  constexpr double right = 16.0;
  constexpr double above = 34.0;
  constexpr double below = 40.0;
  // NaN and infinite values are passed over. With no finite value at all this stays 0, for which
  // axisfor gives an axis to 1.
  double largest = 0.0;
  for (const Series& line : series) {
    for (const auto& [frame, value] : line.values) {
      largest = std::isfinite(value) ? std::max(largest, value) : largest;
    }
  }
  // A figure with a known range brings its own top and gets five steps; the others get an axis
  // fitted to their data.
  const Axis axis = top ? Axis{*top, 5} : axisfor(largest, counts);
  const double ytop = axis.top;
  // At least 1, so that a sequence of a single frame does not divide by zero in x.
  const double span = std::max(1, last - first);
  // Over frames 0 to 100, frame 50 lies at 60 + 0.5 * 760 = 440.
  const auto x = [&](double frame) { return left + (frame - first) / span * plotwidth; };
  // SVG counts y downwards, hence the 1 minus: a value of 0 lies at 254, the bottom of the plot,
  // and the top of the axis at 34.
  const auto y = [&](double value) { return above + plotheight * (1.0 - value / ytop); };
  std::ostringstream svg;
  svg << "<svg class=\"timeline\" role=\"img\" aria-label=\"" << escaped(figure)
      << " frame by frame\" viewBox=\"0 0 " << left + plotwidth + right << ' '
      << above + plotheight + below << "\">\n";
  // The bands come first because SVG paints in document order, and so they lie under the grid, the
  // events and the lines. Each is one frame wide and centred on its frame, which is why it starts
  // half a frame earlier.
  for (const Worst& w : worst) {
    svg << "<rect class=\"worst\" x=\"" << coordinate(x(w.frame - 0.5)) << "\" y=\"" << above
        << "\" width=\"" << coordinate(plotwidth / span) << "\" height=\"" << plotheight
        << "\" fill=\"#e8e8e8\"><title>worst: frame " << w.frame << "</title></rect>\n";
  }
  for (int tick = 0; tick <= axis.steps; ++tick) {
    const double value = ytop * tick / axis.steps;
    svg << "<line x1=\"" << left << "\" x2=\"" << left + plotwidth << "\" y1=\""
        << coordinate(y(value)) << "\" y2=\"" << coordinate(y(value))
        << "\" stroke=\"#d0d0d0\"/><text x=\"" << left - 6 << "\" y=\"" << coordinate(y(value) + 4)
        << "\" text-anchor=\"end\">" << axisvalue(value) << "</text>\n";
  }
  // Thins out the frame numbers: over a span of 25 the multiples of 5 are labelled, over 100 the
  // multiples of 10. The first and the last frame are labelled in any case.
  const int every = span > 30 ? 10 : (span > 10 ? 5 : 1);
  for (int frame = first; frame <= last; ++frame) {
    if (frame % every == 0 || frame == first || frame == last) {
      svg << "<text x=\"" << coordinate(x(frame)) << "\" y=\"" << above + plotheight + 16
          << "\" text-anchor=\"middle\">" << frame << "</text>\n";
    }
  }
  svg << "<text x=\"" << left + plotwidth / 2 << "\" y=\"" << above + plotheight + 34
      << "\" text-anchor=\"middle\">frame</text>\n<text x=\"14\" y=\"" << above + plotheight / 2
      << "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " << above + plotheight / 2 << ")\">"
      << escaped(figure) << "</text>\n";
  // Labels take turns between two heights above the plot, so that neighbours overlap less. This
  // works only while the events come in order of frame, which htmlreport sees to.
  for (std::size_t k = 0; k < events.size(); ++k) {
    const std::string at = coordinate(x(events[k].frame));
    svg << "<g class=\"event\"><line x1=\"" << at << "\" x2=\"" << at << "\" y1=\"" << above - 4
        << "\" y2=\"" << above + plotheight
        << "\" stroke=\"#555555\" stroke-dasharray=\"2 3\"/><text x=\"" << at << "\" y=\""
        << (k % 2 == 0 ? above - 8 : above - 22) << "\" text-anchor=\"middle\">"
        << escaped(events[k].text) << " (" << events[k].frame << ")</text></g>\n";
  }
  for (const Series& line : series) {
    const std::string colour = hexof(line.colour);
    svg << "<g class=\"series\" data-series=\"" << escaped(line.name) << "\">";
    // The line breaks where a frame has no value.
    std::string points;
    int previous = 0;
    // Writes the points gathered so far as one polyline and starts afresh. With none gathered it
    // writes nothing, so calling it more than once in a row does no harm.
    const auto flush = [&] {
      if (!points.empty()) {
        svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\""
            << (line.dash.empty() ? "" : " stroke-dasharray=\"" + line.dash + "\"") << " points=\""
            << points << "\"/>";
      }
      points.clear();
    };
    for (const auto& [frame, value] : line.values) {
      // A missing frame breaks the line as a missing value does: frames 3, 4 and 6 give one run of
      // 3 and 4 and another of 6. For the first entry there is nothing gathered yet, so the
      // starting value of previous does not matter.
      if (!std::isfinite(value) || frame != previous + 1) {
        flush();
      }
      if (std::isfinite(value)) {
        // A value above a fixed top is drawn at the top edge, not outside the plot. The circle's
        // title further down still gives the value itself.
        points += (points.empty() ? "" : " ") + coordinate(x(frame)) + "," +
                  coordinate(y(std::min(value, ytop)));
      }
      // Moves on for a frame without a value too. The run was already closed there, so the next
      // finite value begins a new one.
      previous = frame;
    }
    // Writes the last run, which no gap has closed.
    flush();
    // A second pass, so that the circles lie over the line. They also show a frame whose
    // neighbours have no value, since a polyline of a single point draws no line.
    for (const auto& [frame, value] : line.values) {
      if (std::isfinite(value)) {
        svg << "<circle cx=\"" << coordinate(x(frame)) << "\" cy=\""
            << coordinate(y(std::min(value, ytop))) << "\" r=\"2.5\" fill=\"" << colour
            << "\"><title>" << escaped(line.name) << ", frame " << frame << ": " << fixedtext(value)
            << "</title></circle>";
      }
    }
    svg << "</g>\n";
  }
  svg << "<rect x=\"" << left << "\" y=\"" << above << "\" width=\"" << plotwidth << "\" height=\""
      << plotheight << "\" fill=\"none\" stroke=\"#333333\"/>\n</svg>\n";
  // The key, in words beside each line's look.
  svg << "<ul class=\"key\">";
  // Repeats the colour and the dash pattern of the plotted line, so the key follows whatever a
  // series is given.
  for (const Series& line : series) {
    svg << "<li><svg width=\"36\" height=\"10\" aria-hidden=\"true\"><line x1=\"0\" y1=\"5\" "
           "x2=\"36\" y2=\"5\" stroke=\""
        << hexof(line.colour) << "\" stroke-width=\"2\""
        << (line.dash.empty() ? "" : " stroke-dasharray=\"" + line.dash + "\"") << "/></svg> "
        << escaped(line.name) << "</li>";
  }
  // The grey here has to stay the same as the fill of the bands in the plot.
  svg << (worst.empty() ? ""
                        : "<li><span class=\"swatch\" style=\"background:#e8e8e8\"></span> "
                          "the worst frames, drawn below</li>")
      << "</ul>\n";
  return svg.str();
}

// A true box has the same colour whether it was matched or missed; the label tells the two apart.
// Arrows leave the switch and take the yellow below, which is also the fill of the arrowheads in
// picturehtml.
std::string markcolour(Mark::Style style) {
  switch (style) {
    case Mark::Style::truth:
    case Mark::Style::missed:
      return hexof(okabeito::skyblue);
    case Mark::Style::result:
      return hexof(okabeito::orange);
    case Mark::Style::falsebox:
      return hexof(okabeito::vermillion);
    case Mark::Style::switched:
      return hexof(okabeito::reddishpurple);
    case Mark::Style::truearrow:
    case Mark::Style::scoredarrow:
      break;
  }
  return hexof(okabeito::yellow);
}

// Pictures wider than this are shown at a whole fraction of their size, so that the page stays
// of a size a browser opens at once.
constexpr int widestshown = 960;

// The fraction of a picture's pixels each way that the page holds: 1, or k for 1/k.
int shrinkage(const PictureSize& size) { return (size.width + widestshown - 1) / widestshown; }

// The pixels a picture is shown at: twice or more where it is small, so that a pixel can be seen;
// 1/k of them where it is large.
int shownwidth(const PictureSize& size) {
  // shrinkage rounds up, so the shown width does not exceed widestshown: 960 gives 1, 1920 gives 2
  // and 1921 gives 3.
  const int k = shrinkage(size);
  // The width divided by k is rounded up, as in shrunk, so that the picture is shown at one page
  // pixel for each one encoded. Small pictures grow by a whole factor: 120 is shown at 360 and 160
  // at 320, while 400 stays as it is. The width must not be zero.
  return k > 1 ? (size.width + k - 1) / k : size.width * std::max(1, 360 / size.width);
}

// How far a colour is from grey: its largest channel less its smallest.
int colourfulness(const std::uint8_t* pixel) {
  // With a braced list std::minmax returns copies, not references, so the two values outlive the
  // temporary list. A pixel of 200, 40, 40 gives 160, and a grey one 0.
  const auto [least, most] = std::minmax({pixel[0], pixel[1], pixel[2]});
  return most - least;
}

// An RGB picture at 1/k of its size each way: each pixel the most colourful of the k x k it stands
// for (the first of equals), so that an error of one pixel stays in sight, or where all are grey
// their mean.
std::vector<std::uint8_t> shrunk(const std::vector<std::uint8_t>& rgb, const PictureSize& size,
                                 int k) {
  // Rounded up, so that a partial block at the right or the lower edge gets a pixel of its own: a
  // width of 1921 at k = 3 gives 641.
  const int w = (size.width + k - 1) / k;
  const int h = (size.height + k - 1) / k;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* chosen = nullptr;
      int sum = 0;
      int pixels = 0;
      // The bounds are cut to the picture, so a block at the edge covers just the pixels that
      // exist.
      for (int row = y * k; row < std::min(size.height, (y + 1) * k); ++row) {
        for (int column = x * k; column < std::min(size.width, (x + 1) * k); ++column) {
          const std::uint8_t* pixel = &rgb[3 * pixelat(column, row, size.width)];
          // Until a pixel is chosen the bar is 0, which grey does not pass. The strict comparison
          // leaves the first of equally colourful pixels in place.
          if (colourfulness(pixel) > (chosen == nullptr ? 0 : colourfulness(chosen))) {
            chosen = pixel;
          }
          // One channel is enough, because the mean is used only where the whole block is grey and
          // its three channels are equal.
          sum += pixel[0];
          ++pixels;
        }
      }
      // Adding half the count rounds to the nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
      // The count is at least 1, since the size was rounded up and no block lies wholly outside
      // the picture.
      const auto mean = static_cast<std::uint8_t>((sum + pixels / 2) / pixels);
      const std::array<std::uint8_t, 3> grey{mean, mean, mean};
      std::copy_n(chosen != nullptr ? chosen : grey.data(), 3, &out[3 * pixelat(x, y, w)]);
    }
  }
  return out;
}

// A picture: the PNG, and over it its marks as SVG in the picture's own pixels.
std::string picturehtml(const ReportPicture& picture, int& markers) {
  const PictureSize& size = picture.size;
  const int k = shrinkage(size);
  // At full size the picture is encoded without a copy. Otherwise the size passed on must follow
  // the same rounding as shrunk, or the bytes would not match the dimensions.
  const std::string png = k == 1 ? encodepng(size.width, size.height, 3, picture.rgb)
                                 : encodepng((size.width + k - 1) / k, (size.height + k - 1) / k, 3,
                                             shrunk(picture.rgb, size, k));
  const int shown = shownwidth(size);
  // Strokes, dashes and letters are given as multiples of this to look alike at any scale: a
  // picture 1920 wide shown at 960 has a unit of 2, so a stroke of 2 units spans 4 of its pixels
  // and 2 on the page.
  const double unit = static_cast<double>(size.width) / shown;  // a shown pixel, in the picture's
  std::ostringstream html;
  html << "<figure><div class=\"picture\" style=\"width:" << shown << "px\"><img alt=\""
       << escaped(picture.caption) << "\" width=\"" << shown << "\" height=\""
       << shown * size.height / size.width << "\" src=\"data:image/png;base64," << base64(png)
       << "\">";
  if (!picture.marks.empty()) {
    // The viewBox is the size of the full picture even where the PNG is shrunk, so the marks need
    // no scaling of their own.
    html << "<svg viewBox=\"0 0 " << size.width << ' ' << size.height << "\" aria-hidden=\"true\">";
    // An id holds for the whole HTML page, not for one SVG, so the caller's counter gives the
    // arrowhead of each marked picture a number of its own.
    const int marker = markers++;
    html << "<defs><marker id=\"head" << marker
         << "\" viewBox=\"0 0 10 10\" refX=\"8\" refY=\"5\" markerWidth=\"4\" markerHeight=\"4\" "
            "orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\""
         << hexof(okabeito::yellow) << "\"/></marker></defs>";
    for (const Mark& mark : picture.marks) {
      const std::string colour = markcolour(mark.style);
      if (mark.style == Mark::Style::truearrow || mark.style == Mark::Style::scoredarrow) {
        html << "<line x1=\"" << coordinate(mark.x0) << "\" y1=\"" << coordinate(mark.y0)
             << "\" x2=\"" << coordinate(mark.x1) << "\" y2=\"" << coordinate(mark.y1)
             << "\" stroke=\"" << colour << "\" stroke-width=\"" << coordinate(1.5 * unit)
             << "\" marker-end=\"url(#head" << marker << ")\"/>";
        continue;
      }
      const bool dashed = mark.style == Mark::Style::truth || mark.style == Mark::Style::missed;
      // The label of a true box goes below its lower edge and that of a result box above its upper
      // edge, so that the two of a matched pair do not cover each other. A box that starts left of
      // the picture has its label moved to the edge. The black outline, painted under the letters,
      // keeps them readable on any background.
      html << "<rect class=\"box\" x=\"" << coordinate(mark.x0) << "\" y=\"" << coordinate(mark.y0)
           << "\" width=\"" << coordinate(mark.x1 - mark.x0) << "\" height=\""
           << coordinate(mark.y1 - mark.y0) << "\" fill=\"none\" stroke=\"" << colour
           << "\" stroke-width=\"" << coordinate(2 * unit) << "\""
           << (dashed ? " stroke-dasharray=\"" + coordinate(4 * unit) + " " + coordinate(3 * unit) +
                            "\""
                      : "")
           << "/><text x=\"" << coordinate(std::max(0.0, mark.x0)) << "\" y=\""
           << coordinate(dashed ? mark.y1 + 12 * unit : mark.y0 - 3 * unit) << "\" font-size=\""
           << coordinate(12 * unit) << "\" fill=\"" << colour
           << "\" stroke=\"#000000\" stroke-width=\"" << coordinate(3 * unit)
           << "\" paint-order=\"stroke\">" << escaped(mark.label) << "</text>";
    }
    html << "</svg>";
  }
  // The note on scale names the rule that shrunk follows: at k = 2 one shown pixel stands for 4,
  // fewer at an edge that k does not divide.
  html << "</div><figcaption>" << escaped(picture.caption)
       << (k == 1 ? ""
                  : " (at 1/" + std::to_string(k) +
                        " of its size: each pixel shown the most "
                        "coloured of the " +
                        std::to_string(k * k) + " it stands for)")
       << "</figcaption></figure>";
  return html.str();
}

std::string swatch(const Rgb& colour) {
  return "<span class=\"swatch\" style=\"background:" + hexof(colour) + "\"></span>";
}

// What the colours of a kind's pictures mean.
std::string pictureskey(Kind kind) {
  switch (kind) {
    case Kind::masks:
      return "<p class=\"key\">" + swatch(truepositive) + " change found (true positive) " +
             swatch(falsepositive) + " change found where there is none (false positive) " +
             swatch(falsenegative) +
             " change missed (false negative); elsewhere the frame, also where the truth is "
             "unknown (the vehicles' anti-aliased outlines, left out of the score).</p>\n";
    case Kind::flow: {
      std::string stops;
      // Offsets in quarters fit five stops, from 0 to 1; another number of stops needs another
      // divisor.
      for (std::size_t k = 0; k < viridisstops.size(); ++k) {
        stops += "<stop offset=\"" + coordinate(static_cast<double>(k) / 4.0) + "\" stop-color=\"" +
                 hexof(viridisstops[k]) + "\"/>";
      }
      // The labels 0 to 3 are fixed text, at thirds of a bar 280 wide that starts at 10. They and
      // the wording below do not follow errorscaletop, so a change to the scale in errorcolour has
      // to be made here as well.
      return "<div class=\"key\"><svg class=\"scale\" width=\"330\" height=\"34\" "
             "role=\"img\" aria-label=\"endpoint error scale\"><defs><linearGradient "
             "id=\"errorscale\">" +
             stops +
             "</linearGradient></defs><rect x=\"10\" y=\"2\" width=\"280\" height=\"14\" "
             "fill=\"url(#errorscale)\"/><text x=\"10\" y=\"30\" text-anchor=\"middle\">0</text>"
             "<text x=\"103\" y=\"30\" text-anchor=\"middle\">1</text><text x=\"197\" y=\"30\" "
             "text-anchor=\"middle\">2</text><text x=\"290\" y=\"30\" "
             "text-anchor=\"middle\">3+ px</text></svg><p>Endpoint error of each pixel, 0 to 3 "
             "pixels (KITTI's outlier threshold) and above; " +
             swatch(unknowncolour) +
             " truth unknown (left out of the score). Motion: arrows of twice its length, every "
             "sixth pixel of the scene, where it is at least half a pixel and the truth is "
             "known.</p></div>\n";
    }
    case Kind::boxes:
      break;
  }
  return "<p class=\"key\">" + swatch(okabeito::skyblue) +
         " true object, dashed (\"missed\" where "
         "no result matched it) " +
         swatch(okabeito::orange) + " result box matched " + swatch(okabeito::vermillion) +
         " result box matching nothing (\"false\") " + swatch(okabeito::reddishpurple) +
         " result box whose match switched identity (\"switch\"); labels are the ids.</p>\n";
}

// The per-frame counts of tracks: the frame's rows summed.
struct FrameCounts {
  long matches = 0;
  long fn = 0;
  long fp = 0;
  long idsw = 0;
};

// Adds up the rows by frame, since several rows may belong to one. The map keeps the frames in
// ascending order, which trackplot passes on to worstof.
std::map<int, FrameCounts> trackcounts(const Report& report) {
  std::map<int, FrameCounts> counts;
  for (const FrameTracks& frame : report.tracks) {
    // Merely naming the entry creates it with zeros, so a frame without rows still gets its points
    // on the timeline.
    counts[frame.frame];
  }
  for (const Row& row : report.rows) {
    // The first cell of a tracks row must hold the frame as a long; std::get throws
    // std::bad_variant_access for anything else.
    FrameCounts& frame = counts[static_cast<int>(std::get<long>(row[0]))];
    // The counts read here must be numbers: numberin gives NaN for an empty cell, and converting
    // that to long is undefined.
    frame.matches += static_cast<long>(numberin(row, Kind::boxes, "matches"));
    frame.fn += static_cast<long>(numberin(row, Kind::boxes, "fn"));
    frame.fp += static_cast<long>(numberin(row, Kind::boxes, "fp"));
    frame.idsw += static_cast<long>(numberin(row, Kind::boxes, "idsw"));
  }
  return counts;
}

// Zero takes the plural: 0 misses, 1 miss, 2 misses.
std::string plural(long count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The frames to draw: the worst few, those with an error only, the worst first (of equals the
// earliest).
std::vector<Worst> worstof(std::vector<Worst> candidates) {
  // The stable sort leaves equals in the order they came, which is how the earliest goes first.
  // The badness must not be NaN, as that would break the ordering the sort requires; maskplot
  // replaces it and fieldplot leaves such pairs out.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Worst& a, const Worst& b) {
    return a.badness != b.badness ? a.badness > b.badness : a.tiebreak > b.tiebreak;
  });
  // The smaller of the two sizes, so that a short list is not padded with empty entries.
  candidates.resize(std::min(candidates.size(), worstshown));
  return candidates;
}

// What the timeline and the worst frames of a kind are made of.
struct Plot {
  std::string figure;  // what the y-axis shows
  // The fixed top of the y-axis; without a value the axis is fitted to the data.
  std::optional<double> top;
  bool counts;  // whole numbers
  std::vector<Series> series;
  std::vector<Event> events;
  std::vector<Worst> worst;
  std::string worstrule;  // how the worst were chosen
};

// Row k of the report belongs to file k, so the files must come in the order in which their rows
// were made. The position k is kept in each candidate for htmlreport to find the file again.
Plot maskplot(const Report& report, const std::vector<FrameFile>& files) {
  // One solid black series, on an axis fixed to 1 so that F-measures of different reports can be
  // compared by eye.
  Plot plot{"F-measure", 1.0, false, {{"F-measure", {0, 0, 0}, "", {}}}, {}, {}, {}};
  std::vector<Worst> candidates;
  for (std::size_t k = 0; k < report.rows.size(); ++k) {
    const Row& row = report.rows[k];
    const double f = numberin(row, Kind::masks, "f_measure");
    plot.series[0].values[files[k].frame] = f;
    const auto count = [&](std::string_view column) {
      return static_cast<long>(numberin(row, Kind::masks, column));
    };
    // A frame with neither a false positive nor a false negative is not a candidate, however few
    // the others are.
    if (count("fp") + count("fn") > 0) {
      // The sign is turned because worstof puts the largest first: 0.2 becomes -0.2 and goes
      // before 0.9 as -0.9. An undefined F-measure counts as 1, above any negated one, so it ranks
      // as the worst. Among equals the frame with more wrong pixels goes first.
      candidates.push_back({k, files[k].frame, std::isnan(f) ? 1.0 : -f,
                            static_cast<double>(count("fp") + count("fn")),
                            "Frame " + std::to_string(files[k].frame) + ": F-measure " +
                                fixedtext(f) + " (TP " + std::to_string(count("tp")) + ", FP " +
                                std::to_string(count("fp")) + ", FN " +
                                std::to_string(count("fn")) + ")"});
    }
  }
  plot.worst = worstof(candidates);
  plot.worstrule = "the frames of the lowest F-measure, among those with an error";
  return plot;
}

Plot fieldplot(const Report& report, const std::vector<FrameFile>& files) {
  // The backward series are made only if some file holds a backward field, so that the key does
  // not list lines without points.
  const bool bothways =
      std::any_of(files.begin(), files.end(), [](const FrameFile& file) { return file.backward; });
  Plot plot{"average endpoint error (px)", std::nullopt, false, {}, {}, {}, {}};
  // The order matters: the forward pair of series takes positions 0 and 1 and the backward pair 2
  // and 3, which is what the loop over the rows counts on.
  for (const bool backward : {false, true}) {
    if (backward && !bothways) {
      continue;
    }
    const std::string way = backward ? ", backward" : "";
    plot.series.push_back({"moving pixels" + way,
                           backward ? okabeito::orange : okabeito::vermillion,
                           backward ? "6 3" : "",
                           {}});
    plot.series.push_back({"still pixels" + way,
                           backward ? okabeito::skyblue : okabeito::blue,
                           backward ? "2 3" : "5 3",
                           {}});
  }
  std::vector<Worst> candidates;
  for (std::size_t k = 0; k < report.rows.size(); ++k) {
    const Row& row = report.rows[k];
    // The position of the moving series for this file's direction; the still one follows it.
    // Position 2 exists whenever a file is backward, because that same file made bothways true.
    const std::size_t first = files[k].backward ? 2 : 0;
    const double moving = numberin(row, Kind::flow, "aee_moving");
    const double still = numberin(row, Kind::flow, "aee_still");
    plot.series[first].values[files[k].frame] = moving;
    plot.series[first + 1].values[files[k].frame] = still;
    // The endpoint error over all the pair's known pixels.
    const double movingcount = numberin(row, Kind::flow, "moving");
    const double stillcount = numberin(row, Kind::flow, "still");
    // The two means are weighted by their pixels: 2.0 over 100 moving and 0.5 over 300 still
    // pixels give (200 + 150) / 400 = 0.875. A class without pixels adds 0, since its mean may be
    // NaN and would spoil the sum.
    const double all = ((movingcount > 0 ? moving * movingcount : 0.0) +
                        (stillcount > 0 ? still * stillcount : 0.0)) /
                       (movingcount + stillcount);
    // With no known pixel at all the quotient is 0 / 0, a NaN, which fails this comparison. The
    // pair is then left out along with those without error.
    if (all > 0.0) {
      candidates.push_back({k, files[k].frame, all, 0.0,
                            "Pair " + std::get<std::string>(row[0]) + ": average endpoint error " +
                                fixedtext(all) + " px over its known pixels (moving " +
                                fixedtext(moving) + ", still " + fixedtext(still) + "), Fl " +
                                fixedtext(numberin(row, Kind::flow, "fl")) + " %"});
    }
  }
  plot.worst = worstof(candidates);
  plot.worstrule = "the pairs of the largest endpoint error over all their known pixels";
  return plot;
}

// Works by frame rather than by file, as the rows of tracks are summed in trackcounts. The axis is
// fitted to the largest count and keeps whole-numbered ticks.
Plot trackplot(const Report& report) {
  Plot plot{"boxes",
            std::nullopt,
            true,
            {{"matches", {0, 0, 0}, "", {}},
             {"misses (true objects unmatched)", okabeito::blue, "5 3", {}},
             {"false boxes (results unmatched)", okabeito::vermillion, "2 3", {}}},
            {},
            {},
            {}};
  std::vector<Worst> candidates;
  // The positions 0, 1 and 2 below follow the order in which the series are listed above.
  for (const auto& [frame, counts] : trackcounts(report)) {
    plot.series[0].values[frame] = static_cast<double>(counts.matches);
    plot.series[1].values[frame] = static_cast<double>(counts.fn);
    plot.series[2].values[frame] = static_cast<double>(counts.fp);
    // Switches are marked as events and not drawn as a fourth line. htmlreport merges them with
    // the events of the scene.
    if (counts.idsw > 0) {
      plot.events.push_back({frame, plural(counts.idsw, "identity switch", "identity switches")});
    }
    // A miss, a false box and a switch weigh the same: 2 misses, 1 false box and 1 switch make 4.
    const long errors = counts.fn + counts.fp + counts.idsw;
    if (errors > 0) {
      candidates.push_back(
          {static_cast<std::size_t>(frame), frame, static_cast<double>(errors), 0.0,
           "Frame " + std::to_string(frame) + ": " + plural(counts.matches, "match", "matches") +
               ", " + plural(counts.fn, "miss", "misses") + ", " +
               plural(counts.fp, "false box", "false boxes") + ", " +
               plural(counts.idsw, "identity switch", "identity switches")});
    }
  }
  plot.worst = worstof(candidates);
  plot.worstrule = "the frames of the most misses, false boxes and identity switches";
  return plot;
}

// The options a score was shaped by, in words: the report's options, as the JSON names them.
struct OptionWords {
  std::string_view name;
  std::string_view label;
  std::string_view unset;  // what an empty one means; empty: not shown
};
// The order here is the order in the summary's table. The names must equal the keys of the
// report's options, for an entry that finds no match is passed over without a word.
constexpr std::array<OptionWords, 7> optionwords{{
    {"truth", "Truth", "rendered afresh for the options below"},
    {"size", "Size", ""},
    {"condition", "Conditions", "none"},
    {"sequence", "Frames (the sequence)", ""},
    {"layout", "Layout of the files", "imggrayscene's own names"},
    {"frame_number", "Frame number in the names", ""},
    {"change", "Change is", ""},
}};

// Builds the section from what was scored, the options in words, the pooled figures and, if there
// are any, the requirements. options.files must not be empty, since its first and last entries are
// read.
std::string summary(const Options& options, const Report& report,
                    const std::vector<RequirementOutcome>& requirements) {
  std::ostringstream html;
  html
      << "<section id=\"summary\"><h2>Summary</h2>\n<table class=\"what\">\n<tr><th>Scored</th><td>"
      << plural(static_cast<long>(options.files.size()), "file", "files") << " of "
      << kindname(report.kind) << ": " << escaped(options.files.front().string())
      << (options.files.size() > 1 ? " &hellip; " + escaped(options.files.back().string()) : "")
      << "</td></tr>\n";
  for (const OptionWords& words : optionwords) {
    const auto option = std::find_if(report.options.begin(), report.options.end(),
                                     [&](const auto& entry) { return entry.first == words.name; });
    if (option == report.options.end()) {
      continue;
    }
    const std::string value = celltext(option->second, "");
    // An option without a value is shown only where the table has words for that case.
    if (value.empty() && words.unset.empty()) {
      continue;
    }
    html << "<tr><th>" << words.label << "</th><td>"
         << escaped(value.empty() ? std::string(words.unset) : value) << "</td></tr>\n";
  }
  html << "</table>\n<h3>Pooled figures</h3>\n<dl class=\"pooled\">";
  const auto& columns = columnsof(report.kind);
  // Starts at 1 because the first column tells which row it is, as the frame or the pair's name,
  // and has no pooled figure to show.
  for (std::size_t c = 1; c < columns.size(); ++c) {
    // An empty cell is left out here, whereas rowstable keeps its place so that the columns line
    // up.
    if (!std::holds_alternative<std::monostate>(report.pooled[c])) {
      html << "<div><dt>" << columns[c] << "</dt><dd data-column=\"" << columns[c] << "\">"
           << celltext(report.pooled[c], "") << "</dd></div>";
    }
  }
  html << "</dl>\n";
  if (!requirements.empty()) {
    html << "<h3>Requirements</h3>\n<ul class=\"requirements\">";
    for (const RequirementOutcome& requirement : requirements) {
      // The outcome is given by class, sign and word together, so it does not hang on colour
      // alone. A figure that is NaN is written as nan without going through exactnumber.
      html << "<li class=\"" << (requirement.met ? "met" : "missed") << "\">"
           << (requirement.met ? "&#10003; met: " : "&#10007; missed: ")
           << escaped(requirement.text) << " (the figure is "
           << (std::isnan(requirement.figure) ? "nan" : exactnumber(requirement.figure))
           << ")</li>";
    }
    html << "</ul>\n";
  }
  html << "</section>\n";
  return html.str();
}

// Every row of the table, as the table shows it.
std::string rowstable(const Report& report) {
  const auto& columns = columnsof(report.kind);
  std::ostringstream html;
  html << "<section id=\"rows\"><h2>Every row</h2>\n<details><summary>The table of "
       << report.rows.size() << " rows and the pooled row, as score prints it</summary>\n"
       << "<table class=\"rows\"><tr>";
  for (const std::string_view column : columns) {
    html << "<th>" << column << "</th>";
  }
  html << "</tr>\n";
  // Shared by the rows and the pooled row, so that both have the same cells in the same order.
  const auto write = [&](const Row& row) {
    html << "<tr>";
    for (const Cell& cell : row) {
      html << "<td>" << escaped(celltext(cell, "-")) << "</td>";
    }
    html << "</tr>\n";
  };
  std::for_each(report.rows.begin(), report.rows.end(), write);
  write(report.pooled);
  html << "</table></details></section>\n";
  return html.str();
}

// The marks line up with their picture because the SVG is laid over the image at the full size of
// the same box. The pixelated rendering keeps the edges of enlarged pixels sharp instead of
// blurring them.
constexpr std::string_view style =
    R"(body{font:15px/1.45 system-ui,sans-serif;margin:1.5em auto;max-width:72em;padding:0 1em;color:#222}
h1{font-size:1.5em}h2{font-size:1.25em;margin-top:1.6em;border-bottom:1px solid #ccc}
table{border-collapse:collapse}th,td{padding:.15em .6em;text-align:right;border-bottom:1px solid #e4e4e4}
table.what th,table.what td{text-align:left}table.rows{font-size:13px}
.requirements .met{color:#0a5c36}.requirements .missed{color:#9a3300;font-weight:bold}
svg.timeline{width:100%;max-width:840px;height:auto;font-size:12px}svg.timeline text{fill:#333}
ul.key{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.4em 1.4em}
.swatch{display:inline-block;width:1.1em;height:1.1em;vertical-align:-.2em;border:1px solid #555}
.pictures,.worstframes{display:flex;flex-wrap:wrap;gap:1em}figure{margin:0}h3{font-size:1.05em}
dl.pooled{display:flex;flex-wrap:wrap;gap:.3em 1.6em;margin:0}dl.pooled div{display:flex;gap:.5em}
dl.pooled dt{color:#555}dl.pooled dd{margin:0;font-weight:600;font-variant-numeric:tabular-nums}
.picture{position:relative;max-width:100%}.picture img{display:block;width:100%;height:auto;image-rendering:pixelated}
.picture svg{position:absolute;left:0;top:0;width:100%;height:100%}
figcaption{font-size:13px;max-width:30em}svg.scale text{font-size:12px}
)";

}  // namespace

// Gathers the plot of the kind, adds the scene's events, draws the worst frames and then writes
// the page from top to bottom. The plot has to come first, since it decides which frames are
// drawn.
std::string htmlreport(const Options& options, const Report& report,
                       const std::vector<RequirementOutcome>& requirements) {
  // Tracks are looked up by frame number, so they need no list of files. For masks and flow the
  // list must match the report's rows one for one.
  const std::vector<FrameFile> files =
      report.kind == Kind::boxes ? std::vector<FrameFile>{} : framesoffiles(options);
  Plot plot = report.kind == Kind::masks  ? maskplot(report, files)
              : report.kind == Kind::flow ? fieldplot(report, files)
                                          : trackplot(report);
  for (Event& event :
       sceneevents(options.conditions, options.sequencefirst, options.sequencelast)) {
    plot.events.push_back(std::move(event));
  }
  // Identity switches from trackplot and the scene's events are each in order but not together,
  // and timeline needs them so to stagger the labels. On one frame the switches stay ahead, as
  // they were added first.
  std::stable_sort(plot.events.begin(), plot.events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  // The worst frames' pictures, drawn side by side on the threads.
  std::vector<std::vector<ReportPicture>> pictures(plot.worst.size());
  // The vector has its full size before the loop, and each run writes only the entry of its own k,
  // so the threads need no lock and the order of the pictures does not depend on which finishes
  // first.
  parallelloop(pictures.size(), [&](std::size_t k) {
    // For masks and flow the index is a position in files, while tracks go by the frame, as files
    // is empty for them.
    const Worst& worst = plot.worst[k];
    pictures[k] = report.kind == Kind::masks  ? maskpictures(options, files[worst.index])
                  : report.kind == Kind::flow ? fieldpictures(options, files[worst.index])
                                              : trackpictures(options, report, worst.frame);
  });
  const std::string headline = report.kind == Kind::masks  ? "Change masks"
                               : report.kind == Kind::flow ? "Motion fields"
                                                           : "Tracks";
  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
          "data:; style-src 'unsafe-inline'\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
       << headline << " scored: " << escaped(options.files.front().filename().string())
       << (options.files.size() > 1 ? " &hellip;" : "") << "</title>\n<style>\n"
       << style << "</style>\n</head>\n<body>\n<h1>" << headline
       << " scored against the scene's exact truth</h1>\n"
       << summary(options, report, requirements)
       << "<section id=\"timeline\"><h2>Frame by frame: " << escaped(plot.figure) << "</h2>\n"
       << timeline(plot.figure, plot.series, plot.events, plot.worst, options.sequencefirst,
                   options.sequencelast, plot.top, plot.counts)
       << "</section>\n<section id=\"worst\"><h2>The worst frames</h2>\n<p>" << plot.worstrule
       << (plot.worst.empty() ? ": none, not one frame has an error." : ", the worst first.")
       << "</p>\n"
       << (plot.worst.empty() ? "" : pictureskey(report.kind));
  // Counted on across the articles, so that no two pictures on the page share an arrowhead id.
  int markers = 0;
  html << "<div class=\"worstframes\">";
  for (std::size_t k = 0; k < plot.worst.size(); ++k) {
    // As wide as its pictures, so that the frames of one picture each stand side by side.
    int shown = 0;
    // Sums the shown widths with 16 pixels between neighbours: two pictures of 320 give 656. The
    // article is made at least 360 wide, which leaves room for the heading beside a narrow
    // picture.
    for (const ReportPicture& picture : pictures[k]) {
      shown += shownwidth(picture.size) + (shown == 0 ? 0 : 16);
    }
    html << "<article class=\"worst\" id=\"frame-" << plot.worst[k].frame
         << "\" style=\"max-width:" << std::max(shown, 360) << "px\"><h3>"
         << escaped(plot.worst[k].heading) << "</h3>\n<div class=\"pictures\">";
    for (const ReportPicture& picture : pictures[k]) {
      html << picturehtml(picture, markers);
    }
    html << "</div></article>\n";
  }
  html << "</div></section>\n"
       << rowstable(report)
       << "<footer><p>Written by imggrayscene score. Colours: Okabe and Ito's palette for "
          "colour-blind readers (Color Universal Design, 2008); the error scale is matplotlib's "
          "viridis (van der Walt and Smith), readable in grey.</p></footer>\n</body>\n</html>\n";
  return html.str();
}

}  // namespace scene
