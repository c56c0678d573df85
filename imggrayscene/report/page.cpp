// The HTML report of a scoring (score --report): one page that opens offline in any browser and
// fetches nothing (its pictures are PNG in data: URLs, its plots inline SVG, and its policy allows
// nothing else), with what was scored against which truth, the pooled figures and the
// requirements, the timeline of the per-frame figure with the scene's events, the worst frames
// drawn, and every row of the table.
#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "png/png.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

// How many of the worst frames the report draws.
constexpr std::size_t worstshown = 4;

// Text for HTML, its markup characters escaped.
std::string escaped(std::string_view text) {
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

std::string hexof(const Rgb& colour) {
  std::string out = "#";
  constexpr std::string_view digits = "0123456789abcdef";
  for (const std::uint8_t c : colour) {
    out += digits[c >> 4U];
    out += digits[c & 15U];
  }
  return out;
}

constexpr char quote = '"';

// The attributes of an element, names and values; one of empty value is left out.
using Attributes = std::initializer_list<std::pair<std::string_view, std::string>>;

// An element's start tag (or with end "/>" the whole of an element without content), its
// attributes' values escaped.
std::string tag(std::string_view name, Attributes attributes, std::string_view end = ">") {
  std::string out = "<" + std::string(name);
  for (const auto& [attribute, value] : attributes) {
    if (!value.empty()) {
      out += ' ' + std::string(attribute) + '=' + quote + escaped(value) + quote;
    }
  }
  return out + std::string(end);
}

// A whole element: its start tag, its content (markup, as given) and its end tag.
std::string element(std::string_view name, Attributes attributes, std::string_view content) {
  return tag(name, attributes) + std::string(content) + "</" + std::string(name) + ">";
}

// An element without content, closed as SVG closes it.
std::string closed(std::string_view name, Attributes attributes) {
  return tag(name, attributes, "/>");
}

// A coordinate of a plot or a mark, to two decimals.
std::string coordinate(double value) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  text << value;
  return text.str();
}

// A label's box, for keeping labels apart: its left, its baseline, its width and height (text of
// `size` pixels; a character about 0.6 of that wide, as the page's sans-serif is), and below its
// baseline the descenders' quarter of its height, which a browser's box of the text holds too.
constexpr double descent = 0.25;
struct LabelBox {
  double left;
  double baseline;
  double width;
  double height;

  [[nodiscard]] bool overlaps(const LabelBox& other) const {
    return left < other.left + other.width && other.left < left + width &&
           baseline - height < other.baseline + descent * other.height &&
           other.baseline - other.height < baseline + descent * height;
  }
};
// The least distance between two lines of labels of one size, for them not to overlap.
constexpr double linespacing = 1.0 + descent;

double labelwidth(std::string_view text, double size) {
  return 0.6 * size * static_cast<double>(text.size());
}

// Places a label at the first of its `baselines` where it overlaps none of the labels `placed`,
// its left moved into 0 to `rightedge` less its width and its baseline into `top` plus its
// height to `bottom`; adds it to `placed` and returns it. Where every one overlaps a label,
// nothing: where things crowd, a label left out is read in its mark's title, not over another.
std::optional<LabelBox> placelabel(std::vector<LabelBox>& placed, double left, double width,
                                   double height, const std::vector<double>& baselines, double top,
                                   double rightedge, double bottom) {
  const auto at = [&](double baseline) {
    return LabelBox{std::clamp(left, 0.0, std::max(0.0, rightedge - width)),
                    std::clamp(baseline, top + height, std::max(top + height, bottom)), width,
                    height};
  };
  for (const double baseline : baselines) {
    const LabelBox candidate = at(baseline);
    if (std::none_of(placed.begin(), placed.end(),
                     [&](const LabelBox& other) { return candidate.overlaps(other); })) {
      placed.push_back(candidate);
      return candidate;
    }
  }
  return std::nullopt;
}

// A column's cell of a row as a number: NaN where it holds none.
double numberin(const Row& row, Kind kind, std::string_view column) {
  return figurein(row, kind, column).value_or(std::nan(""));
}

// A line of the timeline: a figure per frame (NaN where it has none), drawn in a colour and a
// dash pattern of its own.
struct Series {
  std::string name;
  Rgb colour;
  std::string dash;  // SVG's stroke-dasharray; empty for a solid line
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
// Each object entering or leaving the picture: the pass's car and van named by their kind, a
// seed's objects by kind and id.
void entriesandexits(const Conditions& conditions, int first, int last,
                     std::vector<Event>& events) {
  std::map<int, bool> inpicture;  // by id: in the picture in the frame before
  const Scene scene = scenefor(conditions, last);
  for (int frame = first; frame <= last; ++frame) {
    for (const ObjectExtent& body : objectextents(scene, frame, conditions, false, Extent::boxes)) {
      const bool now = body.inpicture > 0.0;
      const auto before = inpicture.find(body.id);
      const bool was = before != inpicture.end() && before->second;
      if (frame > first && now != was) {
        const std::string name(body.kind);
        events.push_back(
            {frame, (conditions.seed == 0 ? name : name + " " + std::to_string(body.id)) +
                        (now ? " enters" : " has left")});
      }
      inpicture[body.id] = now;
    }
  }
}

std::vector<Event> sceneevents(const Conditions& conditions, int first, int last) {
  std::vector<Event> events;
  entriesandexits(conditions, first, last, events);
  const std::array<Event, 4> marks{
      {{conditions.switchframe, "light switch"},
       {conditions.brakeframe, "car brakes"},
       {conditions.brakeframe + conditions.brakeframes, "car stands"},
       {conditions.brakeframe + conditions.brakeframes + conditions.standframes,
        "car drives off"}}};
  for (std::size_t k = 0; k < marks.size(); ++k) {
    const bool happens = k == 0 ? conditions.switchframe > 0 : conditions.brakeframe > 0;
    // The marks are moments of the scene: the first frame that shows the moment or a later one
    // (under a low frame rate, a frame shows every few moments).
    int frame = first;
    while (frame <= last && momentof(conditions, frame) < marks[k].frame) {
      ++frame;
    }
    if (happens && frame <= last &&
        (frame > first || momentof(conditions, first) == marks[k].frame)) {
      events.push_back({frame, marks[k].text});
    }
  }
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
Axis axisfor(double largest, bool counts) {
  if (!(largest > 0.0) || !std::isfinite(largest)) {
    return {1.0, counts ? 1 : 5};
  }
  const double power = std::pow(10.0, std::floor(std::log10(largest)));
  constexpr std::array<double, 4> steps{1.0, 2.0, 5.0, 10.0};
  const double step =
      *std::find_if(steps.begin(), steps.end() - 1, [&](double s) { return s * power >= largest; });
  const double top = counts ? std::max(step * power, 1.0) : step * power;
  const bool two = std::lround(top / std::pow(10.0, std::floor(std::log10(top)))) == 2;
  const int ticks = two ? 4 : 5;
  return {top, counts && top < ticks ? static_cast<int>(top) : ticks};
}

// A value of an axis: as short as it reads exactly, to six decimals at most.
std::string axisvalue(double value) {
  std::ostringstream text;
  text << std::round(value * 1e6) / 1e6;
  return text.str();
}

// Where the timeline draws: the plot's place in the picture, and the frames and values it spans.
struct PlotArea {
  static constexpr double left = 60.0;
  static constexpr double above = 50.0;  // three rows of events' names
  static constexpr double width = 760.0;
  static constexpr double height = 220.0;
  static constexpr double right = 16.0;
  static constexpr double below = 40.0;
  int first;
  int last;
  Axis axis;

  [[nodiscard]] double span() const { return std::max(1, last - first); }
  [[nodiscard]] double x(double frame) const { return left + (frame - first) / span() * width; }
  [[nodiscard]] double y(double value) const {
    return above + height * (1.0 - std::min(value, axis.top) / axis.top);
  }
};

// The axes: the values' lines and numbers, the frames' numbers, the names of both.
std::string axes(const PlotArea& area, const std::string& figure) {
  std::string svg;
  for (int tick = 0; tick <= area.axis.steps; ++tick) {
    const double value = area.axis.top * tick / area.axis.steps;
    const std::string at = coordinate(area.y(value));
    svg += closed("line", {{"x1", coordinate(PlotArea::left)},
                           {"x2", coordinate(PlotArea::left + PlotArea::width)},
                           {"y1", at},
                           {"y2", at},
                           {"stroke", "#d0d0d0"}}) +
           element("text",
                   {{"x", coordinate(PlotArea::left - 6)},
                    {"y", coordinate(area.y(value) + 4)},
                    {"text-anchor", "end"}},
                   axisvalue(value)) +
           "\n";
  }
  const int every = area.span() > 30 ? 10 : (area.span() > 10 ? 5 : 1);
  const std::string numbers = coordinate(PlotArea::above + PlotArea::height + 16);
  for (int frame = area.first; frame <= area.last; ++frame) {
    if (frame % every == 0 || frame == area.first || frame == area.last) {
      svg += element("text",
                     {{"x", coordinate(area.x(frame))}, {"y", numbers}, {"text-anchor", "middle"}},
                     std::to_string(frame)) +
             "\n";
    }
  }
  const std::string middle = coordinate(PlotArea::above + PlotArea::height / 2);
  return svg +
         element("text",
                 {{"x", coordinate(PlotArea::left + PlotArea::width / 2)},
                  {"y", coordinate(PlotArea::above + PlotArea::height + 34)},
                  {"text-anchor", "middle"}},
                 "frame") +
         element("text",
                 {{"x", "14"},
                  {"y", middle},
                  {"text-anchor", "middle"},
                  {"transform", "rotate(-90 14 " + middle + ")"}},
                 escaped(figure)) +
         "\n";
}

// The events as dashed lines across the plot, named above it: each name on the lowest of the
// rows there where it meets no other, and within the picture.
std::string eventlines(const PlotArea& area, const std::vector<Event>& events) {
  constexpr double size = 12.0;
  constexpr double rowheight = linespacing * size;
  std::vector<double> rows;
  for (int row = 0; PlotArea::above - 8 - rowheight * row >= size; ++row) {
    rows.push_back(PlotArea::above - 8 - rowheight * row);
  }
  std::vector<LabelBox> placed;
  std::string svg;
  for (const Event& event : events) {
    const std::string at = coordinate(area.x(event.frame));
    const std::string text = event.text + " (" + std::to_string(event.frame) + ")";
    const double textwidth = labelwidth(text, size);
    const std::optional<LabelBox> label =
        placelabel(placed, area.x(event.frame) - textwidth / 2, textwidth, size, rows, 0.0,
                   PlotArea::left + PlotArea::width + PlotArea::right, PlotArea::above - 8);
    svg += element("g", {{"class", "event"}},
                   element("title", {}, escaped(text)) +
                       closed("line", {{"x1", at},
                                       {"x2", at},
                                       {"y1", coordinate(PlotArea::above - 4)},
                                       {"y2", coordinate(PlotArea::above + PlotArea::height)},
                                       {"stroke", "#555555"},
                                       {"stroke-dasharray", "2 3"}}) +
                       (label ? element("text",
                                        {{"x", coordinate(label->left + textwidth / 2)},
                                         {"y", coordinate(label->baseline)},
                                         {"text-anchor", "middle"}},
                                        escaped(text))
                              : std::string())) +
           "\n";
  }
  return svg;
}

// A series: its line, broken where a frame has no value, and a point per value that says its
// frame and value when pointed at.
std::string serieslines(const PlotArea& area, const Series& line) {
  const std::string colour = hexof(line.colour);
  std::string svg;
  std::string points;
  const auto flush = [&] {
    if (!points.empty()) {
      svg += closed("polyline", {{"fill", "none"},
                                 {"stroke", colour},
                                 {"stroke-width", "2"},
                                 {"stroke-dasharray", line.dash},
                                 {"points", points}});
    }
    points.clear();
  };
  int previous = 0;
  for (const auto& [frame, value] : line.values) {
    if (!std::isfinite(value) || frame != previous + 1) {
      flush();
    }
    if (std::isfinite(value)) {
      points +=
          (points.empty() ? "" : " ") + coordinate(area.x(frame)) + "," + coordinate(area.y(value));
    }
    previous = frame;
  }
  flush();
  for (const auto& [frame, value] : line.values) {
    if (std::isfinite(value)) {
      svg += element("circle",
                     {{"cx", coordinate(area.x(frame))},
                      {"cy", coordinate(area.y(value))},
                      {"r", "2.5"},
                      {"fill", colour}},
                     element("title", {},
                             escaped(line.name + ", frame " + std::to_string(frame) + ": " +
                                     fixedtext(value))));
    }
  }
  return element("g", {{"class", "series"}, {"data-series", line.name}}, svg) + "\n";
}

// The key of the timeline: each line's look beside its name.
std::string timelinekey(const std::vector<Series>& series, bool worst) {
  std::string key;
  for (const Series& line : series) {
    key += element("li", {},
                   element("svg", {{"width", "36"}, {"height", "10"}, {"aria-hidden", "true"}},
                           closed("line", {{"x1", "0"},
                                           {"y1", "5"},
                                           {"x2", "36"},
                                           {"y2", "5"},
                                           {"stroke", hexof(line.colour)},
                                           {"stroke-width", "2"},
                                           {"stroke-dasharray", line.dash}})) +
                       " " + escaped(line.name));
  }
  if (worst) {
    key += element("li", {},
                   element("span", {{"class", "swatch"}, {"style", "background:#e8e8e8"}}, "") +
                       " the worst frames, drawn below");
  }
  return element("ul", {{"class", "key"}}, key) + "\n";
}

// The timeline as inline SVG: the series against the frame, the events as dashed lines, the
// worst frames as shaded bands; and its key.
std::string timeline(const std::string& figure, const std::vector<Series>& series,
                     const std::vector<Event>& events, const std::vector<Worst>& worst, int first,
                     int last, std::optional<double> top, bool counts) {
  double largest = 0.0;
  for (const Series& line : series) {
    for (const auto& [frame, value] : line.values) {
      largest = std::isfinite(value) ? std::max(largest, value) : largest;
    }
  }
  const PlotArea area{first, last, top ? Axis{*top, 5} : axisfor(largest, counts)};
  std::string svg;
  for (const Worst& w : worst) {
    svg += element("rect",
                   {{"class", "worst"},
                    {"x", coordinate(std::max(PlotArea::left, area.x(w.frame - 0.5)))},
                    {"y", coordinate(PlotArea::above)},
                    {"width",
                     coordinate(std::min(area.x(w.frame + 0.5), PlotArea::left + PlotArea::width) -
                                std::max(PlotArea::left, area.x(w.frame - 0.5)))},
                    {"height", coordinate(PlotArea::height)},
                    {"fill", "#e8e8e8"}},
                   element("title", {}, "worst: frame " + std::to_string(w.frame))) +
           "\n";
  }
  svg += axes(area, figure) + eventlines(area, events);
  for (const Series& line : series) {
    svg += serieslines(area, line);
  }
  svg += closed("rect", {{"x", coordinate(PlotArea::left)},
                         {"y", coordinate(PlotArea::above)},
                         {"width", coordinate(PlotArea::width)},
                         {"height", coordinate(PlotArea::height)},
                         {"fill", "none"},
                         {"stroke", "#333333"}});
  const std::string size = coordinate(PlotArea::left + PlotArea::width + PlotArea::right) + " " +
                           coordinate(PlotArea::above + PlotArea::height + PlotArea::below);
  return element("svg",
                 {{"class", "timeline"},
                  {"role", "img"},
                  {"aria-label", figure + " frame by frame"},
                  {"viewBox", "0 0 " + size}},
                 "\n" + svg + "\n") +
         "\n" + timelinekey(series, !worst.empty());
}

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
  const int k = shrinkage(size);
  return k > 1 ? (size.width + k - 1) / k : size.width * std::max(1, 360 / size.width);
}

// How far a colour is from grey: its largest channel less its smallest.
int colourfulness(const std::uint8_t* pixel) {
  const auto [least, most] = std::minmax({pixel[0], pixel[1], pixel[2]});
  return most - least;
}

// An RGB picture at 1/k of its size each way: each pixel the most colourful of the k x k it stands
// for (the first of equals), so that an error of one pixel stays in sight, or where all are grey
// their mean.
std::vector<std::uint8_t> shrunk(const std::vector<std::uint8_t>& rgb, const PictureSize& size,
                                 int k) {
  const int w = (size.width + k - 1) / k;
  const int h = (size.height + k - 1) / k;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* chosen = nullptr;
      int sum = 0;
      int pixels = 0;
      for (int row = y * k; row < std::min(size.height, (y + 1) * k); ++row) {
        for (int column = x * k; column < std::min(size.width, (x + 1) * k); ++column) {
          const std::uint8_t* pixel = &rgb[3 * pixelat(column, row, size.width)];
          if (colourfulness(pixel) > (chosen == nullptr ? 0 : colourfulness(chosen))) {
            chosen = pixel;
          }
          sum += pixel[0];
          ++pixels;
        }
      }
      const auto mean = static_cast<std::uint8_t>((sum + pixels / 2) / pixels);
      const std::array<std::uint8_t, 3> grey{mean, mean, mean};
      std::copy_n(chosen != nullptr ? chosen : grey.data(), 3, &out[3 * pixelat(x, y, w)]);
    }
  }
  return out;
}

// A mark over a picture, `unit` the picture's pixels to one pixel shown: an arrow (its head the
// marker `head`), or a box (a true object's dashed) with its label at `label`, or where there is
// no room for it, in the box's title alone.
std::string markover(const Mark& mark, double unit, const std::string& head,
                     const std::optional<LabelBox>& label) {
  const std::string colour = markcolour(mark.style);
  if (mark.style == Mark::Style::truearrow || mark.style == Mark::Style::scoredarrow) {
    return closed("line", {{"x1", coordinate(mark.x0)},
                           {"y1", coordinate(mark.y0)},
                           {"x2", coordinate(mark.x1)},
                           {"y2", coordinate(mark.y1)},
                           {"stroke", colour},
                           {"stroke-width", coordinate(1.5 * unit)},
                           {"marker-end", "url(#" + head + ")"}});
  }
  const bool dashed = mark.style == Mark::Style::truth || mark.style == Mark::Style::missed;
  std::string box = element(
      "rect",
      {{"class", "box"},
       {"x", coordinate(mark.x0)},
       {"y", coordinate(mark.y0)},
       {"width", coordinate(mark.x1 - mark.x0)},
       {"height", coordinate(mark.y1 - mark.y0)},
       {"fill", "none"},
       {"stroke", colour},
       {"stroke-width", coordinate(2 * unit)},
       {"stroke-dasharray", dashed ? coordinate(4 * unit) + " " + coordinate(3 * unit) : ""}},
      element("title", {}, escaped(mark.label)));
  if (!label) {
    return box;
  }
  return box + element("text",
                       {{"x", coordinate(label->left)},
                        {"y", coordinate(label->baseline)},
                        {"font-size", coordinate(12 * unit)},
                        {"fill", colour},
                        {"stroke", "#000000"},
                        {"stroke-width", coordinate(3 * unit)},
                        {"paint-order", "stroke"}},
                       escaped(mark.label));
}

// The marks over a picture as SVG, `unit` its pixels to one shown, its arrows' heads the
// marker `head`. Each box's label lies within the picture and clear of the others': a true
// object's under its box, a result's above it, or else the other side, inside its top, or further
// off.
std::string marksover(const ReportPicture& picture, double unit, const std::string& head) {
  std::string marks;
  std::vector<LabelBox> placed;
  const double textsize = 12 * unit;
  const auto right = static_cast<double>(picture.size.width);
  const auto bottom = static_cast<double>(picture.size.height);
  for (const Mark& mark : picture.marks) {
    if (mark.style == Mark::Style::truearrow || mark.style == Mark::Style::scoredarrow) {
      marks += markover(mark, unit, head, {});
      continue;
    }
    const double under = mark.y1 + textsize;
    const double above = mark.y0 - 3 * unit;
    const bool dashed = mark.style == Mark::Style::truth || mark.style == Mark::Style::missed;
    const double near = dashed ? under : above;
    const double far = dashed ? above : under;
    std::vector<double> baselines{near, far, mark.y0 + textsize + unit};
    const double line = linespacing * textsize;
    for (int step = 1; step <= 4; ++step) {
      baselines.push_back(near + (dashed ? 1 : -1) * step * line);
      baselines.push_back(far + (dashed ? -1 : 1) * step * line);
    }
    const std::optional<LabelBox> label =
        placelabel(placed, mark.x0, labelwidth(mark.label, textsize), textsize, baselines, 0.0,
                   right, bottom - 2 * unit);
    marks += markover(mark, unit, head, label);
  }
  return marks;
}

// A picture: the PNG, and over it its marks as SVG in the picture's own pixels. `markers` counts
// the arrowheads defined on the page, each of which needs a name of its own.
std::string picturehtml(const ReportPicture& picture, int& markers) {
  const PictureSize& size = picture.size;
  const int k = shrinkage(size);
  const std::string png = k == 1 ? encodepng(size.width, size.height, 3, picture.rgb)
                                 : encodepng((size.width + k - 1) / k, (size.height + k - 1) / k, 3,
                                             shrunk(picture.rgb, size, k));
  const int shown = shownwidth(size);
  const double svgunit = static_cast<double>(size.width) / shown;
  std::string over;
  if (!picture.marks.empty()) {
    const std::string head = "head" + std::to_string(markers++);
    std::string marks = element(
        "defs", {},
        element("marker",
                {{"id", head},
                 {"viewBox", "0 0 10 10"},
                 {"refX", "8"},
                 {"refY", "5"},
                 {"markerWidth", "4"},
                 {"markerHeight", "4"},
                 {"orient", "auto"}},
                closed("path", {{"d", "M0,0 L10,5 L0,10 z"}, {"fill", hexof(okabeito::yellow)}})));
    marks += marksover(picture, svgunit, head);
    over = element(
        "svg",
        {{"viewBox", "0 0 " + std::to_string(size.width) + " " + std::to_string(size.height)},
         {"aria-hidden", "true"}},
        marks);
  }
  const std::string shrinking = k == 1 ? ""
                                       : " (at 1/" + std::to_string(k) +
                                             " of its size: each pixel shown the most coloured " +
                                             "of the " + std::to_string(k * k) + " it stands for)";
  return element(
      "figure", {},
      element("div", {{"class", "picture"}, {"style", "width:" + std::to_string(shown) + "px"}},
              tag("img", {{"alt", picture.caption},
                          {"width", std::to_string(shown)},
                          {"height", std::to_string(shown * size.height / size.width)},
                          {"src", "data:image/png;base64," + base64(png)}}) +
                  over) +
          element("figcaption", {}, escaped(picture.caption + shrinking)));
}

std::string swatch(const Rgb& colour) {
  return element("span", {{"class", "swatch"}, {"style", "background:" + hexof(colour)}}, "");
}

// The scale of the endpoint error: its colours from 0 to the top, and their numbers.
std::string errorscale() {
  std::string stops;
  for (std::size_t k = 0; k < viridisstops.size(); ++k) {
    stops += closed("stop", {{"offset", coordinate(static_cast<double>(k) / 4.0)},
                             {"stop-color", hexof(viridisstops[k])}});
  }
  std::string numbers;
  for (int value = 0; value <= 3; ++value) {
    numbers += element(
        "text",
        {{"x", coordinate(10.0 + 280.0 * value / 3.0)}, {"y", "30"}, {"text-anchor", "middle"}},
        value < 3 ? std::to_string(value) : "3+ px");
  }
  return element("svg",
                 {{"class", "scale"},
                  {"width", "330"},
                  {"height", "34"},
                  {"role", "img"},
                  {"aria-label", "endpoint error scale"}},
                 element("defs", {}, element("linearGradient", {{"id", "errorscale"}}, stops)) +
                     closed("rect", {{"x", "10"},
                                     {"y", "2"},
                                     {"width", "280"},
                                     {"height", "14"},
                                     {"fill", "url(#errorscale)"}}) +
                     numbers);
}

// What the colours of a kind's pictures mean.
std::string pictureskey(Kind kind) {
  switch (kind) {
    case Kind::masks:
      return element(
                 "p", {{"class", "key"}},
                 swatch(truepositive) + " change found (true positive) " + swatch(falsepositive) +
                     " change found where there is none (false positive) " + swatch(falsenegative) +
                     " change missed (false negative); elsewhere the frame, also where the "
                     "truth is unknown (the vehicles' anti-aliased outlines, left out of the "
                     "score).") +
             "\n";
    case Kind::flow:
      return element("div", {{"class", "key"}},
                     errorscale() +
                         element("p", {},
                                 "Endpoint error of each pixel, 0 to 3 pixels (KITTI's outlier "
                                 "threshold) and above; " +
                                     swatch(unknowncolour) +
                                     " truth unknown (left out of the score). Motion: arrows of "
                                     "twice its length, every sixth pixel of the scene, where it "
                                     "is at least half a pixel and the truth is known.")) +
             "\n";
    case Kind::boxes:
      break;
  }
  return element("p", {{"class", "key"}},
                 swatch(okabeito::skyblue) +
                     " true object, dashed (&quot;missed&quot; where no result matched it) " +
                     swatch(okabeito::orange) + " result box matched " +
                     swatch(okabeito::vermillion) +
                     " result box matching nothing (&quot;false&quot;) " +
                     swatch(okabeito::reddishpurple) +
                     " result box whose match switched identity (&quot;switch&quot;); labels "
                     "are the ids.") +
         "\n";
}

// The per-frame counts of tracks: the frame's rows summed.
struct FrameCounts {
  long matches = 0;
  long fn = 0;
  long fp = 0;
  long idsw = 0;
};

std::map<int, FrameCounts> trackcounts(const Report& report) {
  std::map<int, FrameCounts> counts;
  for (const FrameTracks& frame : report.tracks) {
    counts[frame.frame];
  }
  for (const Row& row : report.rows) {
    FrameCounts& frame = counts[static_cast<int>(std::get<long>(row[0]))];
    frame.matches += static_cast<long>(numberin(row, Kind::boxes, "matches"));
    frame.fn += static_cast<long>(numberin(row, Kind::boxes, "fn"));
    frame.fp += static_cast<long>(numberin(row, Kind::boxes, "fp"));
    frame.idsw += static_cast<long>(numberin(row, Kind::boxes, "idsw"));
  }
  return counts;
}

std::string plural(long count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The frames to draw: the worst few, those with an error only, the worst first (of equals the
// earliest).
std::vector<Worst> worstof(std::vector<Worst> candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const Worst& a, const Worst& b) {
    return a.badness != b.badness ? a.badness > b.badness : a.tiebreak > b.tiebreak;
  });
  candidates.resize(std::min(candidates.size(), worstshown));
  return candidates;
}

// What the timeline and the worst frames of a kind are made of.
struct Plot {
  std::string figure;  // what the y-axis shows
  std::optional<double> top;
  bool counts;  // whole numbers
  std::vector<Series> series;
  std::vector<Event> events;
  std::vector<Worst> worst;
  std::string worstrule;  // how the worst were chosen
  // A second figure frame by frame, of another unit, in a timeline of its own below the first
  // (fields: Fl, in percent); none where its series are empty.
  std::string secondfigure = {};
  std::vector<Series> secondseries = {};
  int first = 0;  // the frames scored (of fields, the pairs' first frames)
  int last = 0;

  // Sets the frames scored: those the series hold a value for, or where none, `first` to `last`.
  void spanframes(int sequencefirst, int sequencelast) {
    first = sequencelast;
    last = sequencefirst;
    for (const Series& line : series) {
      if (!line.values.empty()) {
        first = std::min(first, line.values.begin()->first);
        last = std::max(last, line.values.rbegin()->first);
      }
    }
    if (first > last) {
      first = sequencefirst;
      last = sequencelast;
    }
  }
};

Plot maskplot(const Report& report, const std::vector<FrameFile>& files) {
  Plot plot{"F-measure", 1.0, false, {{"F-measure", {0, 0, 0}, "", {}}}, {}, {}, {}};
  std::vector<Worst> candidates;
  for (std::size_t k = 0; k < report.rows.size(); ++k) {
    const Row& row = report.rows[k];
    const double f = numberin(row, Kind::masks, "f_measure");
    plot.series[0].values[files[k].frame] = f;
    const auto count = [&](std::string_view column) {
      return static_cast<long>(numberin(row, Kind::masks, column));
    };
    if (count("fp") + count("fn") > 0) {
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

// The fields' timelines, without their values: the endpoint errors of moving and still pixels,
// and Fl, each forward and where any field is of the motion backward, backward too.
Plot fieldseries(bool bothways) {
  Plot plot{"average endpoint error (px)", std::nullopt, false, {}, {}, {}, {}};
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
    plot.secondseries.push_back({"Fl" + way,
                                 backward ? okabeito::skyblue : okabeito::reddishpurple,
                                 backward ? "5 3" : "",
                                 {}});
  }
  plot.secondfigure = "Fl, KITTI's outliers (%)";
  return plot;
}

Plot fieldplot(const Report& report, const std::vector<FrameFile>& files) {
  Plot plot = fieldseries(
      std::any_of(files.begin(), files.end(), [](const FrameFile& file) { return file.backward; }));
  std::vector<Worst> candidates;
  for (std::size_t k = 0; k < report.rows.size(); ++k) {
    const Row& row = report.rows[k];
    const std::size_t first = files[k].backward ? 2 : 0;
    const double moving = numberin(row, Kind::flow, "aee_moving");
    const double still = numberin(row, Kind::flow, "aee_still");
    plot.series[first].values[files[k].frame] = moving;
    plot.series[first + 1].values[files[k].frame] = still;
    plot.secondseries[files[k].backward ? 1 : 0].values[files[k].frame] =
        numberin(row, Kind::flow, "fl");
    // The endpoint error over all the pair's known pixels.
    const double movingcount = numberin(row, Kind::flow, "moving");
    const double stillcount = numberin(row, Kind::flow, "still");
    const double all = ((movingcount > 0 ? moving * movingcount : 0.0) +
                        (stillcount > 0 ? still * stillcount : 0.0)) /
                       (movingcount + stillcount);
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
  for (const auto& [frame, counts] : trackcounts(report)) {
    plot.series[0].values[frame] = static_cast<double>(counts.matches);
    plot.series[1].values[frame] = static_cast<double>(counts.fn);
    plot.series[2].values[frame] = static_cast<double>(counts.fp);
    if (counts.idsw > 0) {
      plot.events.push_back({frame, plural(counts.idsw, "identity switch", "identity switches")});
    }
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
constexpr std::array<OptionWords, 10> optionwords{{
    {"truth", "Truth", "rendered afresh for the options below"},
    {"seed", "Seed (render --seed)", ""},
    {"size", "Size", ""},
    {"condition", "Conditions", "none"},
    {"sequence", "Sequence (--sequence)", ""},
    {"frames", "Frames scored (--frames)", ""},
    {"layout", "Layout of the files", "imggrayscene's own names"},
    {"frame_number", "Frame number in the names", ""},
    {"change", "Change is", ""},
    {"class", "Class of the tracks (--class)", ""},
}};

// A row of a table of two columns: a heading and its text.
std::string headedrow(std::string_view heading, const std::string& text) {
  return element("tr", {}, element("th", {}, heading) + element("td", {}, escaped(text))) + "\n";
}

// The options a report was shaped by, a row each.
std::string optionrows(const Report& report) {
  std::string rows;
  for (const OptionWords& words : optionwords) {
    const auto option = std::find_if(report.options.begin(), report.options.end(),
                                     [&](const auto& entry) { return entry.first == words.name; });
    const std::string value = option == report.options.end() ? "" : celltext(option->second, "");
    if (option != report.options.end() && !(value.empty() && words.unset.empty())) {
      rows += headedrow(words.label, value.empty() ? std::string(words.unset) : value);
    }
  }
  return rows;
}

// The first and the last of files given, or the one.
std::string firstandlast(const std::vector<fs::path>& files) {
  return files.front().string() + (files.size() > 1 ? " \u2026 " + files.back().string() : "");
}

// What was scored against which truth.
std::string scored(const Options& options, const Report& report, const Plot& plot) {
  const std::size_t files = options.files.size();
  std::string rows = headedrow("Scored", plural(static_cast<long>(files), "file", "files") +
                                             " of " + std::string(kindname(report.kind)) + ": " +
                                             firstandlast(options.files));
  rows += headedrow(report.kind == Kind::flow ? "Pairs scored (first frames)" : "Frames scored",
                    std::to_string(plot.first) + " to " + std::to_string(plot.last));
  return element("table", {{"class", "what"}}, "\n" + rows + optionrows(report)) + "\n";
}

// The pooled figures, each with its column's name.
// Only the page's own pooled figures carry their column's name for a program to find; a
// sequence's in a dataset's page does not (`tagged` false).
std::string pooledfigures(const Report& report, bool tagged = true) {
  const auto& columns = columnsof(report.kind);
  std::string figures;
  for (std::size_t c = 1; c < columns.size(); ++c) {
    if (!std::holds_alternative<std::monostate>(report.pooled[c])) {
      const std::string column(columns[c]);
      figures +=
          element("div", {},
                  element("dt", {}, column) + element("dd", {{"data-column", tagged ? column : ""}},
                                                      escaped(celltext(report.pooled[c], ""))));
    }
  }
  return element("dl", {{"class", "pooled"}}, figures) + "\n";
}

// The requirements under their heading, each met or missed in words as well as colour; nothing
// where none was given.
std::string requirementspart(const std::vector<RequirementOutcome>& requirements) {
  if (requirements.empty()) {
    return "";
  }
  std::string items;
  for (const RequirementOutcome& requirement : requirements) {
    items +=
        element("li", {{"class", requirement.met ? "met" : "missed"}},
                (requirement.met ? "&#10003; met: " : "&#10007; missed: ") +
                    escaped(requirement.text + " (the figure is " +
                            (std::isnan(requirement.figure) ? std::string("nan")
                                                            : exactnumber(requirement.figure)) +
                            ")"));
  }
  return element("h3", {}, "Requirements") + "\n" +
         element("ul", {{"class", "requirements"}}, items) + "\n";
}

std::string summary(const Options& options, const Report& report, const Plot& plot,
                    const std::vector<RequirementOutcome>& requirements) {
  return element("section", {{"id", "summary"}},
                 element("h2", {}, "Summary") + "\n" + scored(options, report, plot) +
                     element("h3", {}, "Pooled figures") + "\n" + pooledfigures(report) +
                     requirementspart(requirements)) +
         "\n";
}

// Every row of the table, as the table shows it.
std::string rowstable(const Report& report) {
  std::string header;
  for (const std::string_view column : columnsof(report.kind)) {
    header += element("th", {}, column);
  }
  std::string rows = element("tr", {}, header) + "\n";
  const auto write = [&](const Row& row) {
    std::string cells;
    for (const Cell& cell : row) {
      cells += element("td", {}, escaped(celltext(cell, "-")));
    }
    rows += element("tr", {}, cells) + "\n";
  };
  std::for_each(report.rows.begin(), report.rows.end(), write);
  write(report.pooled);
  return element("section", {{"id", "rows"}},
                 element("h2", {}, "Every row") + "\n" +
                     element("details", {},
                             element("summary", {},
                                     "The table of " + std::to_string(report.rows.size()) +
                                         " rows and the pooled row, as score prints it") +
                                 "\n" + element("table", {{"class", "rows"}}, rows))) +
         "\n";
}

// The worst frames, each with its heading and its pictures, as wide as its pictures, so that
// frames of one picture each stand side by side.
std::string worstframes(const Plot& plot, const std::vector<std::vector<ReportPicture>>& pictures,
                        const std::string& idprefix, int& markers) {
  std::string frames;
  for (std::size_t k = 0; k < plot.worst.size(); ++k) {
    int shown = 0;
    std::string drawn;
    for (const ReportPicture& picture : pictures[k]) {
      shown += shownwidth(picture.size) + (shown == 0 ? 0 : 16);
      drawn += picturehtml(picture, markers);
    }
    frames += element("article",
                      {{"class", "worst"},
                       {"id", idprefix + "frame-" + std::to_string(plot.worst[k].frame)},
                       {"style", "max-width:" + std::to_string(std::max(shown, 360)) + "px"}},
                      element("h3", {}, escaped(plot.worst[k].heading)) + "\n" +
                          element("div", {{"class", "pictures"}}, drawn)) +
              "\n";
  }
  return element("div", {{"class", "worstframes"}}, frames);
}

// The page's head, up to its title: the policy lets the page load nothing but its own
// pictures and style.
constexpr std::string_view pagehead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data:; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
)";

constexpr std::string_view footer =
    R"(<footer><p>Written by imggrayscene score. Colours: Okabe and Ito's palette for colour-blind readers (Color Universal Design, 2008); the error scale is matplotlib's viridis (van der Walt and Smith), readable in grey.</p></footer>
</body>
</html>
)";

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

// A sequence's plot and the pictures of its worst frames, at most `worstcount` of them, drawn
// side by side on the threads.
struct DrawnSequence {
  Plot plot;
  std::vector<std::vector<ReportPicture>> pictures;
};

DrawnSequence drawsequence(const Options& options, const Report& report, std::size_t worstcount) {
  const std::vector<FrameFile> files =
      report.kind == Kind::boxes ? std::vector<FrameFile>{} : framesoffiles(options);
  DrawnSequence drawn{report.kind == Kind::masks  ? maskplot(report, files)
                      : report.kind == Kind::flow ? fieldplot(report, files)
                                                  : trackplot(report),
                      {}};
  Plot& plot = drawn.plot;
  plot.spanframes(options.sequencefirst, options.sequencelast);
  for (Event& event : sceneevents(options.conditions, plot.first, plot.last)) {
    plot.events.push_back(std::move(event));
  }
  std::stable_sort(plot.events.begin(), plot.events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  plot.worst.resize(std::min(plot.worst.size(), worstcount));
  drawn.pictures.resize(plot.worst.size());
  const Renderer renderer(options.conditions, Renderer::Output::pictures, options.sequencelast);
  parallelloop(drawn.pictures.size(), [&](std::size_t k) {
    const Worst& worst = plot.worst[k];
    drawn.pictures[k] =
        report.kind == Kind::masks  ? maskpictures(options, renderer, files[worst.index])
        : report.kind == Kind::flow ? fieldpictures(options, renderer, files[worst.index])
                                    : trackpictures(options, renderer, report, worst.frame);
  });
  return drawn;
}

// The timeline of a sequence's plot, under a heading of the given level, and that of its second
// figure where it has one.
std::string timelineof(const Plot& plot, std::string_view heading) {
  std::string html = element(heading, {}, "Frame by frame: " + escaped(plot.figure)) + "\n" +
                     timeline(plot.figure, plot.series, plot.events, plot.worst, plot.first,
                              plot.last, plot.top, plot.counts);
  if (!plot.secondseries.empty()) {
    html += element(heading, {}, "Frame by frame: " + escaped(plot.secondfigure)) + "\n" +
            timeline(plot.secondfigure, plot.secondseries, plot.events, plot.worst, plot.first,
                     plot.last, std::nullopt, false);
  }
  return html;
}

// How the worst frames were chosen, what the colours mean (`key`, where any is drawn) and the
// frames drawn.
std::string worstframesof(const DrawnSequence& drawn, const std::string& key,
                          const std::string& idprefix, int& markers) {
  const Plot& plot = drawn.plot;
  return element("p", {},
                 plot.worstrule + (plot.worst.empty() ? ": none, not one frame has an error."
                                                      : ", the worst first.")) +
         "\n" + (plot.worst.empty() ? "" : key) +
         worstframes(plot, drawn.pictures, idprefix, markers);
}

std::string headlineof(Kind kind) {
  return kind == Kind::masks ? "Change masks" : kind == Kind::flow ? "Motion fields" : "Tracks";
}

// The page around its body: the head with its title and style, and the footer.
std::string page(const std::string& title, const std::string& body) {
  return std::string(pagehead) + element("title", {}, escaped(title)) + "\n" +
         element("style", {}, style) + "\n</head>\n<body>\n" + body + std::string(footer);
}

// The figures of a sequence on its line of a dataset's page, by kind.
const std::vector<std::string_view>& linefigures(Kind kind) {
  static const std::vector<std::string_view> masks{"f_measure", "recall", "precision", "pwc",
                                                   "frames"};
  static const std::vector<std::string_view> flow{"aee_moving", "aee_still", "fl", "pairs"};
  static const std::vector<std::string_view> boxes{"hota", "deta", "assa",  "mota",
                                                   "idf1", "idsw", "frames"};
  return kind == Kind::masks ? masks : kind == Kind::flow ? flow : boxes;
}

// The id of a sequence's section.
std::string sectionid(const std::string& name) { return "sequence-" + name; }

// A line per sequence, its name linked to its section, with its main figures; and the combined
// line. Each figure's cell says its sequence and column, for a program to find.
std::string sequencelines(const Report& combined) {
  const auto header = headerof(combined);
  const auto& figures = linefigures(combined.kind);
  std::string headings = element("th", {}, "sequence");
  for (const std::string_view figure : figures) {
    headings += element("th", {}, figure);
  }
  std::string rows = element("tr", {}, headings) + "\n";
  const auto line = [&](const Row& row, bool linked) {
    const std::string name = celltext(row.front(), "");
    std::string cells = element(
        "th", {},
        linked ? element("a", {{"href", "#" + sectionid(name)}}, escaped(name)) : escaped(name));
    for (const std::string_view figure : figures) {
      const auto at = static_cast<std::size_t>(std::find(header.begin(), header.end(), figure) -
                                               header.begin());
      cells += element("td", {{"data-sequence", name}, {"data-column", std::string(figure)}},
                       escaped(celltext(row[at], "-")));
    }
    rows += element("tr", {}, cells) + "\n";
  };
  for (const Row& row : combined.rows) {
    line(row, true);
  }
  line(combined.pooled, false);
  return element("table", {{"class", "sequences"}}, "\n" + rows) + "\n";
}

// How many of each sequence's worst frames a dataset's page draws: a few, as the page of one
// render does, fewer so that a page of many sequences stays of a size a browser opens at once.
constexpr std::size_t worstshownpersequence = 3;

// A sequence's section: what was scored against which render, its figures, its timeline and its
// worst frames drawn.
std::string sequencesection(const SequenceScore& sequence, const std::string& key, int& markers) {
  const DrawnSequence drawn =
      drawsequence(sequence.options, sequence.report, worstshownpersequence);
  const std::string id = sectionid(sequence.name);
  const std::vector<fs::path>& files = sequence.options.files;
  const std::string what = plural(static_cast<long>(files.size()), "file", "files") + ": " +
                           firstandlast(files) + ", against " + sequence.options.truth->string();
  return element("section", {{"id", id}, {"class", "sequence"}},
                 element("h2", {}, escaped(sequence.name)) + "\n" +
                     element("p", {}, "Scored " + escaped(what) + ".") + "\n" +
                     pooledfigures(sequence.report, false) + timelineof(drawn.plot, "h3") + "\n" +
                     element("h3", {}, "The worst frames") + "\n" +
                     worstframesof(drawn, key, id + "-", markers)) +
         "\n";
}

}  // namespace

std::string htmlreport(const Options& options, const Report& report,
                       const std::vector<RequirementOutcome>& requirements) {
  const DrawnSequence drawn = drawsequence(options, report, worstshown);
  const std::string headline = headlineof(report.kind);
  int markers = 0;
  return page(headline + " scored: " + options.files.front().filename().string() +
                  (options.files.size() > 1 ? " \u2026" : ""),
              element("h1", {}, headline + " scored against the scene's exact truth") + "\n" +
                  summary(options, report, drawn.plot, requirements) +
                  element("section", {{"id", "timeline"}}, timelineof(drawn.plot, "h2")) + "\n" +
                  element("section", {{"id", "worst"}},
                          element("h2", {}, "The worst frames") + "\n" +
                              worstframesof(drawn, pictureskey(report.kind), "", markers)) +
                  "\n" + rowstable(report));
}

std::string htmldatasetreport(const Options& options, const DatasetScore& score,
                              const std::vector<RequirementOutcome>& requirements) {
  const Report& combined = score.combined;
  const std::string headline = headlineof(combined.kind);
  const std::string what =
      plural(static_cast<long>(score.sequences.size()), "sequence", "sequences") + " of " +
      std::string(kindname(combined.kind)) + ": " + options.files.front().string();
  const std::string summary =
      element("section", {{"id", "summary"}},
              element("h2", {}, "Summary") + "\n" +
                  element("table", {{"class", "what"}},
                          "\n" + headedrow("Scored", what) + optionrows(combined)) +
                  "\n" + element("h3", {}, "Combined figures") + "\n" +
                  element("p", {},
                          combined.kind == Kind::boxes
                              ? "Combined as TrackEval combines a benchmark's sequences."
                          : combined.kind == Kind::masks
                              ? "Combined as the change-detection benchmark combines its videos: "
                                "statistics averaged over the sequences of each conditions, counts "
                                "summed."
                              : "Every pair's pixels pooled.") +
                  pooledfigures(combined) + requirementspart(requirements));
  int markers = 0;
  std::string sections;
  const std::string key = pictureskey(combined.kind);
  for (const SequenceScore& sequence : score.sequences) {
    sections += sequencesection(sequence, key, markers);
  }
  return page(headline + " scored: a dataset of " +
                  plural(static_cast<long>(score.sequences.size()), "sequence", "sequences"),
              element("h1", {}, headline + " scored against a dataset's exact truth") + "\n" +
                  summary + "\n" +
                  element("section", {{"id", "sequences"}},
                          element("h2", {}, "Sequences") + "\n" + sequencelines(combined)) +
                  "\n" + sections);
}

}  // namespace scene
