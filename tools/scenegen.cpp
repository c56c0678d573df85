// scenegen: renders the five built-in frames of imggraybin and everything derived from them.
//
// Usage: scenegen OUTDIR
//
// Writes, below OUTDIR:
//   src/imggray21.cpp .. src/imggray25.cpp   the frame tables compiled into imggraybin
//   docs/ground-truth.csv                    the car's centre and box in every frame
//   docs/frames/imggray21.png .. 25.png      the frames as 8-bit grayscale PNG
//   docs/frames/sheet.png                    contact sheet: the frames and their differences
//   docs/flow/21-22.flo .. 24-25.flo         true per-pixel motion of each consecutive pair
//   docs/flow/21-22.png .. 24-25.png, key.png  colour-coded motion fields and their colour key
//
// The scene is a fixed camera above a road that falls gently to the right, trees along the top,
// a grass verge and kerb, two lanes, a pavement and a side road at the bottom right. One car
// drives along the lower lane at a constant sub-pixel velocity. Everything is rendered with 8 x 8
// supersampling, then each frame gets its own sensor noise.
//
// The tables, the ground truth and the motion fields are byte-identical on every run and every
// IEEE-754 machine: the noise comes from a small integer hash with fixed seeds, and the frames and
// motion fields use only +, -, *, /, sqrt, floor and fmod, all exactly rounded, with
// floating-point contraction off (see the target's compile options). The pictures' pixels are
// the same everywhere too but for the motion colours, which use atan2; their PNG bytes depend on
// the libpng and zlib at hand.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int width = 160;
constexpr int height = 120;
constexpr std::size_t pixelcount = std::size_t{width} * height;
constexpr std::size_t framecount = 5;
constexpr int firstframe = 21;
constexpr int supersampling = 8;
constexpr int samplecount = supersampling * supersampling;

// Index of pixel (column, row) in a row-major picture `rowlength` pixels wide.
std::size_t pixelat(int column, int row, int rowlength = width) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(rowlength) +
         static_cast<std::size_t>(column);
}

int framenumber(std::size_t k) { return firstframe + static_cast<int>(k); }

using Image = std::vector<double>;
using Gray8 = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Deterministic noise

std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9U;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6BU;
  h = (h ^ (h >> 15)) * 0x2C1B3C6DU;
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35U;
  h = (h ^ (h >> 13)) * 0x297A2D39U;
  return h ^ (h >> 16);
}

double unit(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  return static_cast<double>(hash3(x, y, seed) >> 8) / 16777216.0;
}

// Smooth value noise in [0, 1): random values on the integer lattice, smoothstep between them.
double valuenoise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  const double sx = tx * tx * (3.0 - 2.0 * tx);
  const double sy = ty * ty * (3.0 - 2.0 * ty);
  const double top = unit(ix, iy, seed) + (unit(ix + 1, iy, seed) - unit(ix, iy, seed)) * sx;
  const double bottom =
      unit(ix, iy + 1, seed) + (unit(ix + 1, iy + 1, seed) - unit(ix, iy + 1, seed)) * sx;
  return top + (bottom - top) * sy;
}

// Three octaves of value noise, in [0, 1).
double fbm(double x, double y, std::uint32_t seed) {
  return (4.0 * valuenoise(x, y, seed) + 2.0 * valuenoise(2.0 * x, 2.0 * y, seed + 1) +
          valuenoise(4.0 * x, 4.0 * y, seed + 2)) /
         7.0;
}

// Sensor noise of one pixel in one frame: the sum of two uniform steps of -2..2 grey levels.
int sensornoise(int column, int row, std::size_t frame) {
  const std::uint32_t h = hash3(column, row, 7001U + static_cast<std::uint32_t>(frame));
  return static_cast<int>(h % 5U) + static_cast<int>((h >> 8) % 5U) - 4;
}

double clamp01(double t) { return std::min(1.0, std::max(0.0, t)); }
double mix(double a, double b, double t) { return a + (b - a) * t; }

// ---------------------------------------------------------------------------------------------
// The still background

constexpr double roadslope = 1.0 / 16.0;  // the road falls 1 pixel every 16 to the right
double roadtop(double x) { return 38.0 + x * roadslope; }
double roadbottom(double x) { return 96.0 + x * roadslope; }
double treeline(double x) { return 20.0 + 7.0 * fbm(x / 14.0, 0.5, 11U); }
// The side road's left marking: crosses the bottom edge at column 156, leans left going up.
double sideline(double y) { return 156.0 - (119.0 - y) * 0.3; }

double trees(double x, double y) {
  const double leaves = fbm(x / 5.0, y / 5.0, 21U);
  const double clumps = valuenoise(x / 9.0, y / 7.0, 23U);
  return 14.0 + 62.0 * leaves * leaves + 22.0 * clumps - 6.0 * clamp01((y - 12.0) / 10.0);
}

double verge(double x, double y) {
  const double grass = fbm(x / 3.0, y / 2.5, 31U);
  return 70.0 + 26.0 * grass + 6.0 * valuenoise(x / 20.0, y / 20.0, 33U);
}

double asphalt(double x, double y, double base) {
  return base + 9.0 * fbm(x / 2.6, y / 2.6, 41U) + 6.0 * valuenoise(x / 25.0, y / 25.0, 43U);
}

double background(double x, double y) {
  const double top = roadtop(x);
  const double bottom = roadbottom(x);
  if (y < treeline(x)) {
    return trees(x, y);
  }
  if (y < top - 3.5) {
    // Grass, shaded just below the trees.
    return verge(x, y) - 18.0 * clamp01(1.0 - (y - treeline(x)) / 3.0);
  }
  if (y < top) {
    return 150.0 + 12.0 * valuenoise(x / 2.0, 0.0, 51U);  // kerb stones
  }
  if (y < bottom) {
    const double middle = (top + bottom) / 2.0;
    const bool dash = std::fmod(x + 400.0, 18.0) < 10.0;
    if (dash && std::fabs(y - middle) < 1.2) {
      return 196.0;  // centre line, dashed
    }
    if (y > bottom - 4.0 && y < bottom - 1.4) {
      return 188.0;  // edge line, solid
    }
    return asphalt(x, y, 88.0);
  }
  const double line = sideline(y);
  if (std::fabs(x - line) < 1.05) {
    return 186.0;
  }
  if (x > line) {
    return asphalt(x, y, 70.0);  // side road, newer and darker
  }
  // Pavement slabs with darker joints, and a gutter darkening towards the side road.
  const double joint =
      (std::fmod(x - y * 0.4 + 400.0, 9.0) < 0.7 || std::fmod(y, 7.0) < 1.0) ? -7.0 : 0.0;
  const double gutter = -10.0 * clamp01(1.0 - (line - x) / 4.0);
  return 92.0 + 10.0 * fbm(x / 4.0, y / 4.0, 61U) + joint + gutter;
}

// ---------------------------------------------------------------------------------------------
// The car

struct Point {
  double x;
  double y;
};

// The car drives along the road: its long axis has the road's slope.
const double roadnorm = std::sqrt(1.0 + roadslope * roadslope);
const double carcos = 1.0 / roadnorm;
const double carsin = roadslope / roadnorm;

constexpr double carhalflength = 19.0;
constexpr double carhalfheight = 8.0;
constexpr Point carstart{46.25, 82.75};
constexpr Point carvelocity{2.75, 2.75 * roadslope};

Point carcentre(std::size_t frame) {
  const auto k = static_cast<double>(frame);
  return {carstart.x + carvelocity.x * k, carstart.y + carvelocity.y * k};
}

// World point relative to the car's centre, in car coordinates: u forward, v down its side.
Point tocar(double x, double y, Point centre) {
  const double dx = x - centre.x;
  const double dy = y - centre.y;
  return {dx * carcos + dy * carsin, -dx * carsin + dy * carcos};
}

bool within(double value, double low, double high) { return value >= low && value <= high; }

bool insideellipse(Point p, Point centre, double rx, double ry) {
  const double ex = (p.x - centre.x) / rx;
  const double ey = (p.y - centre.y) / ry;
  return ex * ex + ey * ey <= 1.0;
}

bool insidecar(Point p) {
  const double au = std::fabs(p.x);
  const double av = std::fabs(p.y);
  if (au > carhalflength || av > carhalfheight) {
    return false;
  }
  constexpr double radius = 3.5;
  const double cu = au - (carhalflength - radius);
  const double cv = av - (carhalfheight - radius);
  return cu <= 0.0 || cv <= 0.0 || cu * cu + cv * cv <= radius * radius;
}

// The cabin: windscreen at the front (+u), rear window at the back, roof, side windows.
double cabinshade(double u, double v) {
  const double slant = (v + 7.0) * 0.4;
  if (u > 7.0 + slant) {
    return 44.0 + 2.5 * (u - 7.0);
  }
  if (u < -8.0 - slant) {
    return 52.0;
  }
  if (v > -1.2) {
    return within(u, -1.2, 0.0) ? 150.0 : 36.0 + 1.5 * (u + 8.0);  // side windows, pillar
  }
  return 196.0 - 1.2 * (v + 7.0);  // roof
}

// Grey level of the car at a point inside it (car coordinates).
double carshade(Point p) {
  const double u = p.x;
  const double v = p.y;
  for (const double wheelu : {-11.5, 11.5}) {
    const Point wheel{wheelu, 6.0};
    if (insideellipse(p, wheel, 1.3, 0.9)) {
      return 118.0;  // hub cap
    }
    if (insideellipse(p, wheel, 3.6, 2.4)) {
      return 4.0;  // tyre
    }
  }
  if (within(u, -5.0, 4.0) && within(v, -6.4, -5.4)) {
    return 255.0;  // sun on the roof edge
  }
  if (insideellipse(p, {9.2, -4.8}, 0.9, 0.8)) {
    return 255.0;  // glint on the windscreen
  }
  if (within(u, 17.6, 19.0) && within(v, -5.0, -1.8)) {
    return 232.0;  // headlight
  }
  if (within(u, -19.0, -17.6) && within(v, -5.0, -1.8)) {
    return 66.0;  // tail light
  }
  if (within(v, -7.0, 1.0) && within(u, -12.5, 12.5)) {
    return cabinshade(u, v);
  }
  if (within(u, -0.7, -0.2) && within(v, 1.0, 5.5)) {
    return 112.0;  // door gap
  }
  if (within(v, 3.6, 4.4)) {
    return 124.0;  // trim strip
  }
  return 168.0 - 2.5 * v;  // body, lit from above
}

// How much light reaches the road at a world point: 1 in the open, about 0.3 under the car.
double shadowfactor(Point p) {
  const double eu = (p.x - 1.0) / 22.0;
  const double ev = (p.y - 7.5) / 6.5;
  const double s = eu * eu + ev * ev;
  return mix(0.3, 1.0, clamp01((s - 0.75) / 0.5));
}

// ---------------------------------------------------------------------------------------------
// Rendering

struct Rendered {
  Image still;        // background alone, supersampled
  Image scene;        // background, shadow and car, supersampled
  Image carcoverage;  // fraction of each pixel's samples inside the car
  Image shaded;       // fraction of each pixel's samples darkened by the shadow
};

double samplecoordinate(int pixel, int sub) { return pixel - 0.5 + (sub + 0.5) / supersampling; }

Rendered render(std::size_t frame) {
  const Point centre = carcentre(frame);
  Rendered out{Image(pixelcount), Image(pixelcount), Image(pixelcount), Image(pixelcount)};
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      double still = 0.0;
      double scene = 0.0;
      int covered = 0;
      int shaded = 0;
      for (int sy = 0; sy < supersampling; ++sy) {
        for (int sx = 0; sx < supersampling; ++sx) {
          const double x = samplecoordinate(column, sx);
          const double y = samplecoordinate(row, sy);
          const double ground = background(x, y);
          const Point p = tocar(x, y, centre);
          still += ground;
          if (insidecar(p)) {
            scene += carshade(p);
            ++covered;
          } else {
            const double light = shadowfactor(p);
            scene += ground * light;
            shaded += light < 1.0 ? 1 : 0;
          }
        }
      }
      const std::size_t i = pixelat(column, row);
      out.still[i] = still / samplecount;
      out.scene[i] = scene / samplecount;
      out.carcoverage[i] = static_cast<double>(covered) / samplecount;
      out.shaded[i] = static_cast<double>(shaded) / samplecount;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The values every frame must hold: row 0 columns 0 to 15, row 119 columns 152 to 159, and
// each frame's darkest and brightest level.

struct Anchor {
  int row;
  int column;
  std::array<int, framecount> levels;
};

// clang-format off
const std::array<Anchor, 24> anchors{{
    {0, 0, {21, 24, 21, 20, 24}},  {0, 1, {29, 24, 25, 20, 23}},  {0, 2, {26, 24, 25, 21, 22}},
    {0, 3, {30, 25, 21, 24, 22}},  {0, 4, {21, 26, 21, 26, 23}},  {0, 5, {27, 24, 23, 25, 23}},
    {0, 6, {25, 21, 22, 22, 22}},  {0, 7, {16, 18, 17, 18, 21}},  {0, 8, {36, 29, 27, 28, 33}},
    {0, 9, {35, 26, 33, 31, 32}},  {0, 10, {31, 27, 27, 27, 25}}, {0, 11, {32, 39, 33, 35, 36}},
    {0, 12, {54, 42, 40, 42, 41}}, {0, 13, {29, 26, 35, 37, 29}}, {0, 14, {66, 74, 69, 63, 71}},
    {0, 15, {46, 43, 50, 52, 41}},
    {119, 152, {106, 95, 93, 98, 98}},     {119, 153, {106, 93, 90, 92, 93}},
    {119, 154, {95, 85, 84, 91, 90}},      {119, 155, {147, 139, 139, 136, 137}},
    {119, 156, {192, 178, 175, 179, 179}}, {119, 157, {145, 129, 133, 131, 132}},
    {119, 158, {86, 73, 76, 70, 78}},      {119, 159, {96, 80, 84, 85, 88}},
}};
// clang-format on

constexpr std::array<int, framecount> darkest{12, 12, 10, 10, 12};
constexpr std::array<int, framecount> brightest{243, 242, 243, 243, 243};

double anchormean(const Anchor& anchor) {
  return std::accumulate(anchor.levels.begin(), anchor.levels.end(), 0.0) / framecount;
}

// Shifts the still background near the anchors so that their mean over the five frames is the
// background itself; each frame's anchor level then differs from it by sensor noise alone.
// The shift fades out over a few pixels, so the anchors blend into their surroundings.
Image anchoredbackground(const Image& still) {
  std::array<double, width> shift0{};
  std::array<double, width> shift119{};
  for (const Anchor& anchor : anchors) {
    auto& shift = anchor.row == 0 ? shift0 : shift119;
    shift[static_cast<std::size_t>(anchor.column)] =
        anchormean(anchor) - still[pixelat(anchor.column, anchor.row)];
  }
  constexpr std::array<double, 4> fade{1.0, 0.6, 0.3, 0.1};
  // Carry the shift at each end of an anchor run a few columns past it.
  for (std::size_t c = 16; c < 16 + 3; ++c) {
    shift0[c] = shift0[15] * fade[c - 15];
  }
  for (std::size_t c = 151; c > 151 - 3; --c) {
    shift119[c] = shift119[152] * fade[152 - c];
  }
  Image anchored = still;
  for (std::size_t d = 0; d < fade.size(); ++d) {
    for (std::size_t c = 0; c < width; ++c) {
      anchored[d * width + c] += shift0[c] * fade[d];
      anchored[(height - 1 - d) * width + c] += shift119[c] * fade[d];
    }
  }
  return anchored;
}

// The picture a frame's sensor delivers: the scene plus noise, held within the frame's range,
// with the anchors exact.
Gray8 expose(const Rendered& rendered, const Image& anchored, std::size_t frame) {
  Gray8 out(pixelcount);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const std::size_t i = pixelat(column, row);
      // The car and its shadow cover only the open road: the anchored still is the background.
      const double clean = anchored[i] + (rendered.scene[i] - rendered.still[i]);
      const long level = std::lround(clean) + sensornoise(column, row, frame);
      out[i] = static_cast<std::uint8_t>(std::clamp<long>(level, darkest[frame], brightest[frame]));
    }
  }
  for (const Anchor& anchor : anchors) {
    out[pixelat(anchor.column, anchor.row)] = static_cast<std::uint8_t>(anchor.levels[frame]);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Output

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "scenegen: " << what << '\n';
  std::exit(1);
}

// Writes a whole file, creating its folder; any failure ends the program.
void writefile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
  out.close();
  if (!out) {
    fail("cannot write " + path.string());
  }
}

void writetable(const std::filesystem::path& outdir, int number, const Gray8& frame) {
  const std::string name = "imggray" + std::to_string(number);
  std::ostringstream text;
  text << "// Generated by tools/scenegen.cpp; do not edit. Regenerate with:\n"
          "//   cmake --build --preset dev --target regenerate\n"
          "// Frame "
       << number
       << " of the road scene: 160 x 120 grey levels, row-major from the top left.\n"
          "#include \"imggray.h\"\n\n"
          "const std::uint32_t "
       << name << "[imggraycount] = {\n";
  for (std::size_t i = 0; i < frame.size(); ++i) {
    text << (i % 16 == 0 ? "   " : "") << std::setw(4) << static_cast<unsigned>(frame[i]) << ','
         << (i % 16 == 15 ? "\n" : "");
  }
  text << "};\n";
  writefile(outdir / "src" / (name + ".cpp"), text.str());
}

struct Box {
  int left;
  int top;
  int width;
  int height;
};

Box coveredbox(const Image& coverage) {
  int left = width;
  int top = height;
  int right = -1;
  int bottom = -1;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      if (coverage[pixelat(column, row)] > 0.0) {
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

void writegroundtruth(const std::filesystem::path& outdir, const std::vector<Rendered>& frames) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(6) << "frame,center_x,center_y,left,top,width,height\n";
  for (std::size_t k = 0; k < framecount; ++k) {
    const Point centre = carcentre(k);
    const Box box = coveredbox(frames[k].carcoverage);
    text << framenumber(k) << ',' << centre.x << ',' << centre.y << ',' << box.left << ','
         << box.top << ',' << box.width << ',' << box.height << '\n';
  }
  writefile(outdir / "docs" / "ground-truth.csv", text.str());
}

void writepng(const std::filesystem::path& path, int w, int h, int channels,
              const std::vector<std::uint8_t>& pixels) {
  std::filesystem::create_directories(path.parent_path());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) == 0) {
    fail("cannot write " + path.string() + ": " + image.message);
  }
}

// Five frames in a row, and under them the four differences between consecutive frames
// (mid-grey is no change), each enlarged to 2 x 2 pixels.
void writesheet(const std::filesystem::path& outdir, const std::vector<Gray8>& frames) {
  constexpr int scale = 2;
  constexpr int gap = 8;
  constexpr int tilew = width * scale;
  constexpr int tileh = height * scale;
  constexpr int tiles = static_cast<int>(framecount);
  constexpr int sheetw = tiles * tilew + (tiles + 1) * gap;
  constexpr int sheeth = 2 * tileh + 3 * gap;
  std::vector<std::uint8_t> sheet(pixelat(0, sheeth, sheetw), 255);
  auto paint = [&](int left, int top, auto level) {
    for (int y = 0; y < tileh; ++y) {
      for (int x = 0; x < tilew; ++x) {
        sheet[pixelat(left + x, top + y, sheetw)] = level(pixelat(x / scale, y / scale));
      }
    }
  };
  for (int k = 0; k < tiles; ++k) {
    const Gray8& frame = frames[static_cast<std::size_t>(k)];
    paint(gap + k * (tilew + gap), gap, [&](std::size_t i) { return frame[i]; });
  }
  for (int k = 0; k + 1 < tiles; ++k) {
    const Gray8& before = frames[static_cast<std::size_t>(k)];
    const Gray8& after = frames[static_cast<std::size_t>(k) + 1];
    // Each difference sits between the two frames it compares.
    paint(gap + k * (tilew + gap) + (tilew + gap) / 2, 2 * gap + tileh, [&](std::size_t i) {
      const int change = after[i] - before[i];
      return static_cast<std::uint8_t>(std::clamp(128 + change, 0, 255));
    });
  }
  writepng(outdir / "docs" / "frames" / "sheet.png", sheetw, sheeth, 1, sheet);
}

// ---------------------------------------------------------------------------------------------
// Motion fields

constexpr float unknownflow = 1e10F;  // readers of .flo treat anything above 1e9 as unknown

struct Flow {
  float dx;
  float dy;
};

// True motion of each pixel from frame k to frame k + 1. Known: pixels the car's body covers
// wholly in frame k move with the car; pixels the car and its shadow touch in neither frame stay
// still. Unknown: everything else (the car's anti-aliased edge, its shadow, and road that the car
// covers in frame k + 1).
std::vector<Flow> truemotion(const Rendered& first, const Rendered& second) {
  std::vector<Flow> flow(pixelcount);
  for (std::size_t i = 0; i < flow.size(); ++i) {
    if (first.carcoverage[i] == 1.0) {
      flow[i] = {static_cast<float>(carvelocity.x), static_cast<float>(carvelocity.y)};
    } else if (first.carcoverage[i] == 0.0 && second.carcoverage[i] == 0.0 &&
               first.shaded[i] == 0.0 && second.shaded[i] == 0.0) {
      flow[i] = {0.0F, 0.0F};
    } else {
      flow[i] = {unknownflow, unknownflow};
    }
  }
  return flow;
}

void putle32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>(value >> shift));
  }
}

void putfloat(std::string& out, float value) {
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  putle32(out, bits);
}

// The .flo layout: tag, width, height, then (dx, dy) per pixel, all little-endian.
void writeflo(const std::filesystem::path& path, const std::vector<Flow>& flow) {
  std::string bytes;
  bytes.reserve(12 + flow.size() * 8);
  putfloat(bytes, 202021.25F);
  putle32(bytes, width);
  putle32(bytes, height);
  for (const Flow& v : flow) {
    putfloat(bytes, v.dx);
    putfloat(bytes, v.dy);
  }
  writefile(path, bytes);
}

// Colour of a motion: hue for direction, saturation for speed relative to fullspeed, white for
// still, black for unknown.
std::array<std::uint8_t, 3> flowcolour(Flow v, double fullspeed) {
  if (v.dx > 1e9F || v.dy > 1e9F) {
    return {0, 0, 0};
  }
  const double speed =
      std::sqrt(static_cast<double>(v.dx) * v.dx + static_cast<double>(v.dy) * v.dy);
  const double saturation = std::min(1.0, speed / fullspeed);
  const double hue =
      (std::atan2(-static_cast<double>(v.dy), -static_cast<double>(v.dx)) / 3.14159265358979323846 +
       1.0) *
      3.0;  // 0 to 6
  const auto sector = static_cast<std::size_t>(hue) % 6;
  const double f = hue - std::floor(hue);
  const std::array<double, 6> rise{1.0, 1.0 - f, 0.0, 0.0, f, 1.0};
  auto channel = [&](std::size_t offset) {
    const double full = rise[(sector + offset) % 6];
    return static_cast<std::uint8_t>(std::lround(255.0 * (1.0 - saturation * (1.0 - full))));
  };
  // Red at hue 0 (motion to the right), green a third of the way round, blue two thirds.
  return {channel(0), channel(4), channel(2)};
}

void writeflowpng(const std::filesystem::path& path, const std::vector<Flow>& flow) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(flow.size() * 3);
  for (const Flow& v : flow) {
    const auto colour = flowcolour(v, 4.0);
    rgb.insert(rgb.end(), colour.begin(), colour.end());
  }
  writepng(path, width, height, 3, rgb);
}

// The colour key: the colour of every motion up to 4 pixels a frame, centre = still.
void writeflowkey(const std::filesystem::path& path) {
  constexpr int size = 121;
  constexpr double radius = 60.0;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = (x - radius) / radius * 4.0;
      const double dy = (y - radius) / radius * 4.0;
      const auto colour = dx * dx + dy * dy <= 16.0
                              ? flowcolour({static_cast<float>(dx), static_cast<float>(dy)}, 4.0)
                              : std::array<std::uint8_t, 3>{255, 255, 255};
      rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
  }
  writepng(path, size, size, 3, rgb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scenegen OUTDIR\n";
    return 2;
  }
  const std::filesystem::path outdir = argv[1];

  std::vector<Rendered> rendered;
  rendered.reserve(framecount);
  for (std::size_t k = 0; k < framecount; ++k) {
    rendered.push_back(render(k));
  }
  const Image anchored = anchoredbackground(rendered[0].still);
  std::vector<Gray8> frames;
  frames.reserve(framecount);
  for (std::size_t k = 0; k < framecount; ++k) {
    frames.push_back(expose(rendered[k], anchored, k));
  }

  for (std::size_t k = 0; k < framecount; ++k) {
    const int number = framenumber(k);
    writetable(outdir, number, frames[k]);
    writepng(outdir / "docs" / "frames" / ("imggray" + std::to_string(number) + ".png"), width,
             height, 1, frames[k]);
  }
  writesheet(outdir, frames);
  writegroundtruth(outdir, rendered);

  for (std::size_t k = 0; k + 1 < framecount; ++k) {
    const std::string pair =
        std::to_string(framenumber(k)) + "-" + std::to_string(framenumber(k + 1));
    const auto flow = truemotion(rendered[k], rendered[k + 1]);
    writeflo(outdir / "docs" / "flow" / (pair + ".flo"), flow);
    writeflowpng(outdir / "docs" / "flow" / (pair + ".png"), flow);
  }
  writeflowkey(outdir / "docs" / "flow" / "key.png");
  return 0;
}
