// Scenes from seeds, end to end on the built program: over a table of seeds that holds every
// view (along the road, from an overpass, across it, obliquely) and every road (straight,
// bending, a crossroads), sizes and conditions, the truth scores perfectly against itself and
// agrees with itself by routes of its own: labels, instances, depth and boxes pixel for pixel;
// each pixel's point, from its depth and the camera, carried by its object's path in scene.json
// and projected, lands where the motion says, and is seen there as the occlusion says; KITTI's
// 3D boxes hold the 2D ones. The scene is plausible (vehicles never overlap, a parked one stands
// still), a frame is the same whatever the range rendered, seeds differ, and what --seed refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "json.h"
#include "runner.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path imggrayscene = IMGGRAYSCENE_PATH;

constexpr int lastframe = 16;

struct SeedCase {
  const char* name;
  std::string seed;        // cppcheck-suppress unusedStructMember
  int width;               // cppcheck-suppress unusedStructMember
  int height;              // cppcheck-suppress unusedStructMember
  std::string conditions;  // cppcheck-suppress unusedStructMember
  bool stillcamera;        // cppcheck-suppress unusedStructMember
  std::string view;        // cppcheck-suppress unusedStructMember
  std::string layout;      // cppcheck-suppress unusedStructMember
};

void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.name; }

std::string sizename(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Each seed's render of frames 1 to lastframe, made once for the suite.
std::map<std::string, std::unique_ptr<WrittenTree>>& renders() {
  static std::map<std::string, std::unique_ptr<WrittenTree>> rendered;
  return rendered;
}

const fs::path& renderof(const SeedCase& c) {
  auto& rendered = renders()[c.name];
  if (!rendered) {
    std::vector<std::string> arguments{
        "render", "--seed", c.seed, "--size", sizename(c.width, c.height), "--layout", "kitti"};
    if (!c.conditions.empty()) {
      arguments.insert(arguments.end(), {"--condition", c.conditions});
    }
    arguments.push_back("1-" + std::to_string(lastframe));
    rendered = std::make_unique<WrittenTree>(imggrayscene, arguments);
  }
  EXPECT_EQ(rendered->outcome.status, 0) << rendered->outcome.err;
  return rendered->dir.path();
}

// A file's whole text; "" where it cannot be read.
std::string textof(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Vec {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};
Vec plus(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec minus(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec times(const Vec& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A camera as scene.json gives it: where it stands, its heading (from +X towards +Y), its tilt
// below the horizon, its roll (the picture turned clockwise), and its intrinsics; its axes worked
// out here from those, as a user of the file would: x right, y down the picture, z forward.
struct Axes {
  Vec right;
  Vec down;
  Vec forward;
};
Axes axesof(double heading, double tilt, double roll) {
  const double h = heading;
  const double t = tilt;
  const Vec levelright{std::sin(h), -std::cos(h), 0.0};
  const Vec levelled{-std::sin(t) * std::cos(h), -std::sin(t) * std::sin(h), -std::cos(t)};
  return {plus(times(levelright, std::cos(roll)), times(levelled, std::sin(roll))),
          minus(times(levelled, std::cos(roll)), times(levelright, std::sin(roll))),
          {std::cos(t) * std::cos(h), std::cos(t) * std::sin(h), -std::sin(t)}};
}

struct SceneCamera {
  Vec position;
  double fx = 0.0;
  double fy = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  Axes axes;

  explicit SceneCamera(const Json& camera)
      : position{camera["position"][0].number, camera["position"][1].number,
                 camera["position"][2].number},
        fx(camera["fx"].number),
        fy(camera["fy"].number),
        cx(camera["cx"].number),
        cy(camera["cy"].number),
        axes(axesof(camera["heading"].number, camera["tilt"].number, camera["roll"].number)) {}
  // The world point a pixel (c, r) sees at depth d (the camera's z), its centre at (c + 0.5,
  // r + 0.5) in the camera's picture coordinates.
  [[nodiscard]] Vec seen(int column, int row, double depth) const {
    const double x = (column + 0.5 - cx) / fx * depth;
    const double y = (row + 0.5 - cy) / fy * depth;
    return plus(position,
                plus(plus(times(axes.right, x), times(axes.down, y)), times(axes.forward, depth)));
  }
  // Where a world point shows, in the pixels' own coordinates (a pixel's centre at its column
  // and row, as the motion fields count), and its depth.
  [[nodiscard]] std::pair<std::array<double, 2>, double> shows(const Vec& world) const {
    const Vec offset = minus(world, position);
    const double z = dot(offset, axes.forward);
    return {
        {fx * dot(offset, axes.right) / z + cx - 0.5, fy * dot(offset, axes.down) / z + cy - 0.5},
        z};
  }
};

// A road user's place in a frame: its base's centre and its heading.
struct Place {
  Vec base;
  double heading;
};

struct RoadUser {
  std::string kind;
  std::string body;
  int objectclass = 0;
  bool parked = false;
  double length = 0.0;
  double width = 0.0;
  double height = 0.0;
  std::map<int, Place> path;  // by frame
};

// The shrubs on the ground and the wind that sways them, as scene.json gives them, and the sway
// by its own route from the law the guide states.
struct Shrub {
  double x;
  double y;
  double radius;
  double phase;
};
struct Sway {
  double reach = 0.0;
  double heading = 0.0;
  double rate = 0.0;
  std::vector<Shrub> shrubs;
  // The shrubs that reach into each square of 4 m, by its column and row.
  std::map<std::pair<long, long>, std::vector<Shrub>> squares;

  static std::pair<long, long> squareof(double x, double y) {
    return {std::lround(std::floor(x / 4.0)), std::lround(std::floor(y / 4.0))};
  }
  void add(const Shrub& shrub) {
    shrubs.push_back(shrub);
    const auto [left, top] = squareof(shrub.x - shrub.radius, shrub.y - shrub.radius);
    const auto [right, bottom] = squareof(shrub.x + shrub.radius, shrub.y + shrub.radius);
    for (long column = left; column <= right; ++column) {
      for (long row = top; row <= bottom; ++row) {
        squares[{column, row}].push_back(shrub);
      }
    }
  }
  [[nodiscard]] const std::vector<Shrub>& near(double x, double y) const {
    static const std::vector<Shrub> none;
    const auto found = squares.find(squareof(x, y));
    return found != squares.end() ? found->second : none;
  }

  // How far the foliage shown at (x, y) at a moment is from where it rests.
  [[nodiscard]] std::array<double, 2> at(double x, double y, double moment) const {
    const double wave =
        2.0 * std::numbers::pi / 3.0 * (x * std::cos(heading) + y * std::sin(heading));
    double along = 0.0;
    double across = 0.0;
    for (const Shrub& shrub : near(x, y)) {
      const double s =
          (std::pow(x - shrub.x, 2.0) + std::pow(y - shrub.y, 2.0)) / (shrub.radius * shrub.radius);
      if (s < 1.0) {
        const double weight = std::pow(1.0 - s, 2.0) * reach;
        along += weight * std::sin(rate * moment + shrub.phase - wave);
        across += weight / 3.0 * std::sin(1.7 * rate * moment + 2.0 * shrub.phase - wave);
      }
    }
    return {along * std::cos(heading) - across * std::sin(heading),
            along * std::sin(heading) + across * std::cos(heading)};
  }
  // Where the foliage shown at a ground point at moment `from` shows at moment `to`: its rest,
  // then the point whose sway at `to` takes that rest there, found by repeating the step.
  // Whether (x, y) lies within `margin` metres of a shrub.
  [[nodiscard]] bool holds(double x, double y, double margin) const {
    const std::vector<Shrub>& there = near(x, y);
    return std::any_of(there.begin(), there.end(), [&](const Shrub& shrub) {
      return std::hypot(x - shrub.x, y - shrub.y) < shrub.radius + margin;
    });
  }
  [[nodiscard]] Vec carried(const Vec& point, double from, double to) const {
    if (!holds(point.x, point.y, 0.0)) {
      return point;
    }
    const std::array<double, 2> away = at(point.x, point.y, from);
    const double restx = point.x - away[0];
    const double resty = point.y - away[1];
    Vec q = point;
    for (int step = 0; step < 10; ++step) {
      const std::array<double, 2> then = at(q.x, q.y, to);
      q = {restx + then[0], resty + then[1], point.z};
    }
    return q;
  }
};

// What scene.json says of a take: its view and road, each frame's camera, its road users, and
// the foliage that sways on its ground (and the moments a frame moves on by).
struct SceneRecord {
  std::string view;
  std::string layout;
  std::map<int, SceneCamera> cameras;
  std::map<int, RoadUser> users;
  int framestep = 1;
  Sway sway;
  [[nodiscard]] double momentof(int frame) const { return framestep * (frame - 1.0); }
};

SceneRecord readscene(const fs::path& render, int first, int last) {
  const Json json = parsejson(textof(render / "scene.json"));
  SceneRecord scene;
  scene.view = json["view"].text;
  scene.layout = json["layout"].text;
  scene.framestep = static_cast<int>(json["framestep"].number);
  scene.sway = {json["wind"][0].number, json["wind"][1].number, json["wind"][2].number, {}, {}};
  for (const Json& shrub : json["shrubs"].items) {
    scene.sway.add({shrub[0].number, shrub[1].number, shrub[2].number, shrub[3].number});
  }
  for (int frame = first; frame <= last; ++frame) {
    scene.cameras.emplace(frame, SceneCamera(json["camera"]));
  }
  if (json.has("cameras")) {
    for (const Json& each : json["cameras"].items) {
      scene.cameras.insert_or_assign(static_cast<int>(each["frame"].number),
                                     SceneCamera(each["camera"]));
    }
  }
  for (const Json& object : json["objects"].items) {
    RoadUser& user = scene.users[static_cast<int>(object["id"].number)];
    user.kind = object["kind"].text;
    user.body = object["body"].text;
    user.objectclass = static_cast<int>(object["class"].number);
    user.parked = object["parked"].boolean;
    user.length = object["dimensions"][0].number;
    user.width = object["dimensions"][1].number;
    user.height = object["dimensions"][2].number;
    for (const Json& at : object["path"].items) {
      user.path[static_cast<int>(at[0].number)] = {{at[1].number, at[2].number, at[3].number},
                                                   at[4].number};
    }
  }
  return scene;
}

// A point of a road user in frame `from` where the user's move carries it in frame `to`:
// turned about its base by the turn of its heading, and carried with its base.
Vec carried(const RoadUser& user, const Vec& point, int from, int to) {
  const Place& a = user.path.at(from);
  const Place& b = user.path.at(to);
  const Vec local = minus(point, a.base);
  const double turn = b.heading - a.heading;
  const Vec turned{local.x * std::cos(turn) - local.y * std::sin(turn),
                   local.x * std::sin(turn) + local.y * std::cos(turn), local.z};
  return plus(b.base, turned);
}

// A pair of frames of a render, a to b, as its files give it.
struct Pair {
  int a;
  int b;
  int width;
  int height;
  std::vector<std::uint16_t> ids;      // a's instances
  std::vector<std::uint16_t> nextids;  // b's
  std::vector<double> metres;          // a's depths
  std::vector<double> after;           // b's
  std::vector<Motion> forward;         // a to b
  std::vector<Motion> backward;        // b to a
  Png occluded;                        // of a's pixels, in b

  [[nodiscard]] std::string where(int column, int row) const {
    return std::to_string(a) + " to " + std::to_string(b) + ", column " + std::to_string(column) +
           ", row " + std::to_string(row);
  }
  // The four pixels of b about a point, if they are all in the picture.
  [[nodiscard]] std::optional<std::array<std::size_t, 4>> about(double x, double y) const {
    const auto left = static_cast<int>(std::floor(x));
    const auto top = static_cast<int>(std::floor(y));
    if (left < 0 || top < 0 || left + 1 >= width || top + 1 >= height) {
      return std::nullopt;
    }
    return std::array{pixelindex(left, top, width), pixelindex(left + 1, top, width),
                      pixelindex(left, top + 1, width), pixelindex(left + 1, top + 1, width)};
  }
};

class Seed : public testing::TestWithParam<SeedCase> {
 protected:
  static void TearDownTestSuite() { renders().clear(); }
  static const fs::path& render() { return renderof(GetParam()); }
  static int width() { return GetParam().width; }
  static int height() { return GetParam().height; }
  static Png labels(int number) {
    return readgray(render() / "masks" / ("gt" + zeropadded(number, 6) + ".png"), width(),
                    height());
  }
  static std::vector<std::uint16_t> instances(int number) {
    return readgray16(render() / "instances" / (zeropadded(number, 6) + ".png"), width(), height());
  }
  // Metres at each pixel's centre; 0 where nothing is, or too far for KITTI's 16 bits.
  static std::vector<double> depth(int number) {
    const std::vector<std::uint16_t> stored =
        readgray16(render() / "depth" / (zeropadded(number, 6) + ".png"), width(), height());
    std::vector<double> metres(stored.size());
    std::transform(stored.begin(), stored.end(), metres.begin(),
                   [](std::uint16_t sample) { return sample / 256.0; });
    return metres;
  }
  static std::vector<Motion> motion(int from, int to) {
    return readflo(render() / "flow" / (zeropadded(from, 2) + "-" + zeropadded(to, 2) + ".flo"));
  }
  static Png occlusion(int from, int to) {
    return readgray(
        render() / "occlusion" / (zeropadded(from, 2) + "-" + zeropadded(to, 2) + ".png"), width(),
        height());
  }
  static std::vector<TrackLine> tracks() {
    return readtracklines(render() / "mot" / "gt" / "gt.txt");
  }
  static const SceneRecord& scene() {
    static std::map<std::string, SceneRecord> read;
    auto found = read.find(GetParam().name);
    if (found == read.end()) {
      found = read.emplace(GetParam().name, readscene(render(), 1, lastframe)).first;
    }
    return found->second;
  }
  static Pair pairof(int a, int b) {
    return {a,        b,        width(),      height(),     instances(a),   instances(b),
            depth(a), depth(b), motion(a, b), motion(b, a), occlusion(a, b)};
  }
  // Whether pixel (c, r) and its four neighbours all show one and the same thing: a pixel well
  // inside one object's picture, or the ground's.
  static bool within(const std::vector<std::uint16_t>& ids, int column, int row) {
    if (column < 1 || row < 1 || column >= width() - 1 || row >= height() - 1) {
      return false;
    }
    const std::uint16_t id = ids[pixelindex(column, row, width())];
    return id != 65535 && ids[pixelindex(column - 1, row, width())] == id &&
           ids[pixelindex(column + 1, row, width())] == id &&
           ids[pixelindex(column, row - 1, width())] == id &&
           ids[pixelindex(column, row + 1, width())] == id;
  }
};

Outcome scorein(const fs::path& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = {"score", arguments.front(), "--csv"};
  options.arguments.insert(options.arguments.end(), arguments.begin() + 1, arguments.end());
  return runprogram(imggrayscene, dir, options);
}

// The render's own files, scored against its truth (which the render's record gives): perfect.
TEST_P(Seed, TruthScoresPerfectlyAgainstItself) {
  const fs::path& dir = render();
  std::vector<std::string> masks{"masks"};
  std::vector<std::string> flow{"flow"};
  for (int number = 1; number <= lastframe; ++number) {
    masks.push_back("masks/gt" + zeropadded(number, 6) + ".png");
    if (number < lastframe) {
      flow.push_back("flow/" + zeropadded(number, 2) + "-" + zeropadded(number + 1, 2) + ".flo");
    }
  }
  const Outcome maskscore = scorein(dir, masks);
  ASSERT_EQ(maskscore.status, 0) << maskscore.err;
  EXPECT_EQ(pooled(maskscore.out)["fp"], "0");
  EXPECT_EQ(pooled(maskscore.out)["fn"], "0");
  EXPECT_NE(pooled(maskscore.out)["tp"], "0");
  const Outcome flowscore = scorein(dir, flow);
  ASSERT_EQ(flowscore.status, 0) << flowscore.err;
  EXPECT_EQ(pooled(flowscore.out)["aee_moving"], "0.000000");
  const Outcome boxscore = scorein(dir, {"boxes", "mot/gt/gt.txt"});
  ASSERT_EQ(boxscore.status, 0) << boxscore.err;
  EXPECT_EQ(pooled(boxscore.out)["mota"], "1.000000");
  EXPECT_EQ(pooled(boxscore.out)["hota"], "1.000000");
}

// scene.json says the view and the road the table names for the seed.
TEST_P(Seed, SceneJsonNamesTheViewAndTheRoad) {
  EXPECT_EQ(scene().view, GetParam().view);
  EXPECT_EQ(scene().layout, GetParam().layout);
}

// Labels, instances, depth and boxes agree pixel for pixel: a pixel of one object alone is
// labelled change where the object moves and never where it is parked, has a depth (unless the
// object stands past the 256 m that KITTI's depth maps hold), and lies in
// that object's box of the frame; where no object is the label is the road's (0), a shadow's
// (50) or a shadow's edge (170); where nothing is in sight (depth 0: the sky, or past KITTI's
// 256 m) no object is.
TEST_P(Seed, LabelsInstancesDepthAndBoxesAgree) {
  std::map<int, std::map<int, Box>> boxes;  // by frame and id
  for (const TrackLine& line : tracks()) {
    boxes[line.frame][line.id] = trackbox(line);
  }
  std::set<int> moving;
  std::set<int> parked;
  for (int number = 1; number <= lastframe; ++number) {
    const Png labelled = labels(number);
    const std::vector<std::uint16_t> objects = instances(number);
    const std::vector<double> metres = depth(number);
    for (int row = 0; row < height(); ++row) {
      for (int column = 0; column < width(); ++column) {
        const std::size_t i = pixelindex(column, row, width());
        const int label = labelled.pixels[i];
        const int id = objects[i];
        const std::string where = "frame " + std::to_string(number) + ", column " +
                                  std::to_string(column) + ", row " + std::to_string(row);
        if (id == 0) {
          ASSERT_TRUE(label == 0 || label == 50 || label == 170) << where << ": " << label;
          continue;
        }
        if (id == 65535) {
          continue;  // objects share it, or one covers part of it
        }
        ASSERT_TRUE(scene().users.contains(id)) << where << ": object " << id;
        const RoadUser& user = scene().users.at(id);
        ASSERT_EQ(label, user.parked ? 0 : 255) << where << ": object " << id;
        // No depth only past what KITTI's 16 bits hold, 256 m.
        const Vec& camera = scene().cameras.at(number).position;
        const Vec& base = user.path.at(number).base;
        ASSERT_TRUE(metres[i] > 0.0 || std::hypot(base.x - camera.x, base.y - camera.y) > 250.0)
            << where << ": object " << id;
        const auto box = boxes[number].find(id);
        ASSERT_NE(box, boxes[number].end()) << where << ": object " << id << " has no box";
        ASSERT_TRUE(box->second.contains(column, row)) << where << ": object " << id;
        (user.parked ? parked : moving).insert(id);
      }
    }
  }
  EXPECT_GE(moving.size(), 2U) << "a scene of the table holds several road users that move";
}

// Where the point pixel (c, r) of a sees lands in b by the geometry (its depth, the cameras, its
// road user's path), and what its motion and occlusion say of it: "" where they agree, else what
// is wrong.
std::string geometryfault(const Pair& pair, const SceneRecord& scene, int column, int row) {
  const std::size_t i = pixelindex(column, row, pair.width);
  const int id = pair.ids[i];
  const RoadUser* user = id != 0 ? &scene.users.at(id) : nullptr;
  const bool moves = user != nullptr && user->path.contains(pair.b);
  const SceneCamera& camera = scene.cameras.at(pair.a);
  const SceneCamera& nextcamera = scene.cameras.at(pair.b);
  const auto landing = [&](double d) {
    const Vec point = camera.seen(column, row, d);
    if (id == 0) {  // the ground, where its foliage sways
      return nextcamera.shows(
          scene.sway.carried(point, scene.momentof(pair.a), scene.momentof(pair.b)));
    }
    return nextcamera.shows(moves ? carried(*user, point, pair.a, pair.b) : point);
  };
  const auto [q, z] = landing(pair.metres[i]);
  // How far the landing and its depth may move within the depth's step either way.
  double slack = 1e-4;
  double zslack = 0.0;
  for (const double d : {pair.metres[i] - 1.0 / 512.0, pair.metres[i] + 1.0 / 512.0}) {
    const auto [p, depththen] = landing(d);
    slack = std::max(slack, std::hypot(p[0] - q[0], p[1] - q[1]));
    zslack = std::max(zslack, std::fabs(depththen - z));
  }
  const Motion& f = pair.forward[i];
  if (!f.known() || std::fabs(column + static_cast<double>(f.dx) - q[0]) > slack + 1e-3 ||
      std::fabs(row + static_cast<double>(f.dy) - q[1]) > slack + 1e-3) {
    return "moves by (" + std::to_string(f.dx) + ", " + std::to_string(f.dy) + "), lands at (" +
           std::to_string(q[0]) + ", " + std::to_string(q[1]) + ")";
  }
  const auto corners = pair.about(q[0], q[1]);
  if (!corners) {
    return "";  // at the edge or out of it
  }
  // Seen there: one of the four pixels about the landing shows the same (the pixel lies well
  // inside what it shows, so that what it shows is wider than a pixel). Hidden: one of them shows
  // something else, or its own nearer face (nearer than the point).
  bool shown = false;
  bool other = false;
  double nearest = 1e9;
  for (const std::size_t k : *corners) {
    shown = shown || pair.nextids[k] == id || pair.nextids[k] == 65535;
    other = other || pair.nextids[k] != id;
    nearest = pair.after[k] > 0.0 ? std::min(nearest, pair.after[k]) : nearest;
  }
  if (pair.occluded.pixels[i] == 0 && !shown) {
    return "seen, yet not there";
  }
  if (pair.occluded.pixels[i] != 0 && !other && nearest >= z - 1.0 / 256.0 - zslack) {
    return "hidden, yet nothing nearer there";
  }
  return "";
}

// How far the forward motion of pixel (c, r) of a, seen in b, and then the backward motion there
// (between the four pixels about its landing, where all show the same as the pixel) miss its
// start, and how far they may: the field may bend between the four by as much as it differs
// among them. Nothing where the landing is at the edge of what it shows.
std::optional<std::pair<double, double>> returnmiss(const Pair& pair, int column, int row) {
  const std::size_t i = pixelindex(column, row, pair.width);
  const double x = column + static_cast<double>(pair.forward[i].dx);
  const double y = row + static_cast<double>(pair.forward[i].dy);
  const auto corners = pair.about(x, y);
  if (!corners || std::any_of(corners->begin(), corners->end(), [&](std::size_t k) {
        return pair.nextids[k] != pair.ids[i] || !pair.backward[k].known();
      })) {
    return std::nullopt;
  }
  const double u = x - std::floor(x);
  const double v = y - std::floor(y);
  const std::array weights{(1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v};
  double gx = 0.0;
  double gy = 0.0;
  double spread = 0.0;
  for (std::size_t j = 0; j < 4; ++j) {
    const Motion& g = pair.backward[(*corners)[j]];
    gx += weights[j] * static_cast<double>(g.dx);
    gy += weights[j] * static_cast<double>(g.dy);
    for (const std::size_t k : *corners) {
      spread = std::max({spread, std::fabs(static_cast<double>(g.dx - pair.backward[k].dx)),
                         std::fabs(static_cast<double>(g.dy - pair.backward[k].dy))});
    }
  }
  return std::pair{std::max(std::fabs(x + gx - column), std::fabs(y + gy - row)), 0.01 + spread};
}

// Each pixel's point, from its depth and the frame's camera, carried by its road user's path in
// scene.json (or by the wind, on the ground's swaying foliage; or staying, on the rest of the
// ground and a parked vehicle) and projected by the next frame's camera, lands where the motion
// says: within what the depth's steps of 1/256 m leave unsaid. Where the occlusion says it is seen
// there, the next frame shows it there; where it says hidden, the point left the picture or
// something nearer stands at its landing.
TEST_P(Seed, MotionAndOcclusionAreTheGeometrys) {
  long checked = 0;
  long movers = 0;
  long hidden = 0;
  for (int number = 1; number < lastframe; ++number) {
    const Pair pair = pairof(number, number + 1);
    for (int row = 0; row < height(); ++row) {
      for (int column = 0; column < width(); ++column) {
        const std::size_t i = pixelindex(column, row, width());
        hidden += pair.occluded.pixels[i] != 0 ? 1 : 0;
        const int id = pair.ids[i];
        movers += id != 0 && id != 65535 && !scene().users.at(id).parked ? 1 : 0;
        if (within(pair.ids, column, row) && pair.metres[i] > 0.0) {
          ASSERT_EQ(geometryfault(pair, scene(), column, row), "") << pair.where(column, row);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(movers, 0);
  if (GetParam().stillcamera) {
    EXPECT_GT(hidden, 0) << "road users uncover the road and hide it";
  }
}

// Whether pixel (c, r) of a pair's first frame shows the ground within half a metre of a shrub.
bool onfoliage(const Pair& pair, const SceneCamera& camera, int column, int row, const Sway& sway) {
  const std::size_t i = pixelindex(column, row, pair.width);
  if (pair.ids[i] != 0 || pair.metres[i] <= 0.0) {
    return false;
  }
  const Vec ground = camera.seen(column, row, pair.metres[i]);
  return sway.holds(ground.x, ground.y, 0.5);
}

// Forward then backward motion returns to the start where the point is seen in the other frame:
// the backward field, between the four pixels about the landing (all of the same object), takes
// it back to within a hundredth of a pixel and what the field's bending between them leaves.
// Swaying foliage is left to MotionAndOcclusionAreTheGeometrys, which checks it point by point:
// its motion bends within a pixel of a far shrub more than its four pixels' fields differ.
TEST_P(Seed, ForwardThenBackwardReturnsWhereSeen) {
  long returned = 0;
  for (int number = 1; number < lastframe; ++number) {
    for (const auto& [a, b] : {std::pair{number, number + 1}, std::pair{number + 1, number}}) {
      const Pair pair = pairof(a, b);
      const SceneCamera& camera = scene().cameras.at(a);
      for (int row = 0; row < height(); ++row) {
        for (int column = 0; column < width(); ++column) {
          const std::size_t i = pixelindex(column, row, width());
          if (!within(pair.ids, column, row) || pair.occluded.pixels[i] != 0 ||
              onfoliage(pair, camera, column, row, scene().sway)) {
            continue;
          }
          const double x = column + static_cast<double>(pair.forward[i].dx);
          const double y = row + static_cast<double>(pair.forward[i].dy);
          ASSERT_TRUE(x >= -0.5 && y >= -0.5 && x < width() - 0.5 && y < height() - 0.5)
              << pair.where(column, row) << ": seen, yet out of the picture";
          const auto miss = returnmiss(pair, column, row);
          if (miss) {
            ASSERT_LE(miss->first, miss->second) << pair.where(column, row);
            ++returned;
          }
        }
      }
    }
  }
  EXPECT_GT(returned, 1000);
}

// KITTI's labels hold each vehicle's and person's 3D box in the camera's level coordinates: its
// eight corners, projected by the calibration's P2, hold the label's 2D box and the tracking
// box, within a pixel; the label's type and the tracking box's class are the road user's kind's.
TEST_P(Seed, ThreeDimensionalBoxesHoldTheTwoDimensional) {
  if (!GetParam().stillcamera) {
    GTEST_SKIP() << "calib/0000.txt is the first frame's camera; this one turns";
  }
  std::array<double, 12> p2{};
  {
    std::istringstream calib(textof(render() / "kitti" / "calib" / "0000.txt"));
    std::string name;
    calib >> name;
    ASSERT_EQ(name, "P0:");
    for (std::string line; std::getline(calib, line);) {
      std::istringstream words(line);
      words >> name;
      if (name == "P2:") {
        for (double& value : p2) {
          words >> value;
        }
      }
    }
  }
  ASSERT_GT(p2[0], 0.0) << "P2 of calib/0000.txt";
  std::map<std::pair<int, int>, Box> tracking;
  for (const TrackLine& line : tracks()) {
    tracking[{line.frame - 1, line.id}] = trackbox(line);
  }
  const std::map<std::string, std::string> types{
      {"car", "Car"},           {"van", "Van"},         {"truck", "Truck"},      {"bus", "Misc"},
      {"motorbike", "Cyclist"}, {"bicycle", "Cyclist"}, {"person", "Pedestrian"}};
  std::istringstream lines(textof(render() / "kitti" / "label_02" / "0000.txt"));
  int labelled = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    int frame = 0;
    int id = 0;
    std::string type;
    std::array<double, 15> numbers{};  // truncated, occluded, alpha, box, h w l, x y z, ry
    words >> frame >> id >> type;
    for (double& number : numbers) {
      words >> number;
    }
    ASSERT_EQ(type, types.at(scene().users.at(id).kind)) << line;
    const double h = numbers[7];
    const double w = numbers[8];
    const double l = numbers[9];
    const Vec at{numbers[10], numbers[11], numbers[12]};
    const double ry = numbers[13];
    double left = 1e9;
    double top = 1e9;
    double right = -1e9;
    double bottom = -1e9;
    bool infront = true;
    for (const double along : {-l / 2, l / 2}) {
      for (const double across : {-w / 2, w / 2}) {
        for (const double up : {0.0, -h}) {
          // KITTI's rotation_y turns the box's length from the level x axis about y.
          const Vec corner{at.x + along * std::cos(ry) + across * std::sin(ry), at.y + up,
                           at.z - along * std::sin(ry) + across * std::cos(ry)};
          const double u = p2[0] * corner.x + p2[1] * corner.y + p2[2] * corner.z + p2[3];
          const double v = p2[4] * corner.x + p2[5] * corner.y + p2[6] * corner.z + p2[7];
          const double s = p2[8] * corner.x + p2[9] * corner.y + p2[10] * corner.z + p2[11];
          infront = infront && s > 0.1;
          left = std::min(left, u / s);
          right = std::max(right, u / s);
          top = std::min(top, v / s);
          bottom = std::max(bottom, v / s);
        }
      }
    }
    if (!infront) {
      continue;  // its projection reaches past the camera's side
    }
    // The 2D box, in KITTI's pixels (a pixel's centre at whole numbers, right - left its width).
    EXPECT_GE(numbers[3], std::max(left, 0.0) - 1.0) << line;
    EXPECT_GE(numbers[4], std::max(top, 0.0) - 1.0) << line;
    EXPECT_LE(numbers[5], std::min(right + 1.0, static_cast<double>(width())) + 1.0) << line;
    EXPECT_LE(numbers[6], std::min(bottom + 1.0, static_cast<double>(height())) + 1.0) << line;
    const Box& box = tracking.at({frame, id});
    EXPECT_GE(box.left, left - 1.0) << line;
    EXPECT_GE(box.top, top - 1.0) << line;
    EXPECT_LE(box.right, right + 2.0) << line;
    EXPECT_LE(box.bottom, bottom + 2.0) << line;
    ++labelled;
  }
  EXPECT_GT(labelled, 0);
}

// A road user's footprint where it stands: its corners on the ground.
std::array<std::array<double, 2>, 4> footprint(const RoadUser& user, const Place& place) {
  const double c = std::cos(place.heading);
  const double s = std::sin(place.heading);
  std::array<std::array<double, 2>, 4> corners{};
  std::size_t k = 0;
  for (const double along : {-user.length / 2, user.length / 2}) {
    for (const double across : {-user.width / 2, user.width / 2}) {
      corners[k++] = {place.base.x + along * c - across * s, place.base.y + along * s + across * c};
    }
  }
  return corners;
}

// Whether two footprints (rectangles turned by their headings) overlap: they do unless one of
// the four directions of their sides parts them.
bool overlap(const RoadUser& a, const Place& pa, const RoadUser& b, const Place& pb) {
  const auto ca = footprint(a, pa);
  const auto cb = footprint(b, pb);
  for (const double heading :
       {pa.heading, pa.heading + M_PI / 2, pb.heading, pb.heading + M_PI / 2}) {
    const auto span = [&](const auto& corners) {
      double low = 1e18;
      double high = -1e18;
      for (const auto& corner : corners) {
        const double along = corner[0] * std::cos(heading) + corner[1] * std::sin(heading);
        low = std::min(low, along);
        high = std::max(high, along);
      }
      return std::pair{low, high};
    };
    const auto [alow, ahigh] = span(ca);
    const auto [blow, bhigh] = span(cb);
    if (ahigh <= blow || bhigh <= alow) {
      return false;
    }
  }
  return true;
}

// Each kind: its MOTChallenge class, and the least and most of its length, width and height that
// such road users have in the world.
struct KindBounds {
  int objectclass;               // cppcheck-suppress unusedStructMember
  std::array<double, 6> bounds;  // cppcheck-suppress unusedStructMember
};
const std::map<std::string, KindBounds>& kindbounds() {
  static const std::map<std::string, KindBounds> kinds{
      {"car", {3, {3.0, 5.2, 1.4, 2.0, 1.2, 1.9}}},
      {"van", {3, {4.2, 6.0, 1.6, 2.2, 1.8, 2.6}}},
      {"truck", {3, {7.0, 13.0, 2.2, 2.9, 2.4, 4.1}}},
      {"bus", {3, {10.0, 13.5, 2.3, 2.65, 2.7, 3.5}}},
      {"motorbike", {5, {1.8, 2.4, 0.6, 1.0, 1.2, 1.8}}},
      {"bicycle", {4, {1.5, 2.0, 0.5, 0.7, 1.5, 2.0}}},
      {"person", {1, {0.7, 1.0, 0.5, 0.8, 1.5, 2.0}}}};
  return kinds;
}
// The bodies whose sizes are their own, past their kind's: an SUV taller than a car, an
// articulated truck longer than a truck.
const std::map<std::string, KindBounds>& bodybounds() {
  static const std::map<std::string, KindBounds> bodies{
      {"suv", {3, {3.3, 5.3, 1.4, 2.0, 1.3, 2.05}}},
      {"articulated truck", {3, {10.0, 18.0, 2.2, 2.9, 2.6, 4.5}}}};
  return bodies;
}

// What is implausible of a road user alone: its kind, class or size, or a parked vehicle that
// moves; "" for nothing.
std::string implausible(const RoadUser& user) {
  auto kind = kindbounds().find(user.kind);
  if (kind == kindbounds().end()) {
    return "a kind of no road user";
  }
  if (const auto body = bodybounds().find(user.body); body != bodybounds().end()) {
    kind = body;
  }
  if (user.objectclass != kind->second.objectclass) {
    return "of class " + std::to_string(user.objectclass);
  }
  const std::array<double, 3> dimensions{user.length, user.width, user.height};
  for (std::size_t k = 0; k < 3; ++k) {
    if (dimensions[k] < kind->second.bounds[2 * k] ||
        dimensions[k] > kind->second.bounds[2 * k + 1]) {
      return "of dimension " + std::to_string(dimensions[k]);
    }
  }
  const Place& first = user.path.begin()->second;
  const bool moves = std::any_of(user.path.begin(), user.path.end(), [&](const auto& at) {
    return at.second.base.x != first.base.x || at.second.base.y != first.base.y ||
           at.second.heading != first.heading;
  });
  return user.parked && moves ? "parked, yet it moves" : "";
}

// The scene is one that could be filmed: every road user is of a kind, of its kind's (or its
// body's) size and class; no two vehicles' footprints overlap in any frame; a parked vehicle never
// moves.
TEST_P(Seed, TheSceneIsPlausible) {
  std::map<int, std::vector<int>> vehiclesin;  // by frame
  for (const auto& [id, user] : scene().users) {
    EXPECT_EQ(implausible(user), "") << user.kind << " " << id;
    for (const auto& at : user.path) {
      if (user.kind != "person" && user.kind != "bicycle") {
        vehiclesin[at.first].push_back(id);
      }
    }
  }
  for (const auto& [frame, ids] : vehiclesin) {
    for (std::size_t j = 0; j < ids.size(); ++j) {
      for (std::size_t k = j + 1; k < ids.size(); ++k) {
        const RoadUser& a = scene().users.at(ids[j]);
        const RoadUser& b = scene().users.at(ids[k]);
        EXPECT_FALSE(overlap(a, a.path.at(frame), b, b.path.at(frame)))
            << a.kind << " " << ids[j] << " and " << b.kind << " " << ids[k] << " overlap in frame "
            << frame;
      }
    }
  }
}

// A road user that comes into the picture, or leaves it, during the take does so at its edge, far
// off (a few pixels tall), or from behind something nearer (in part hidden then).
TEST_P(Seed, RoadUsersComeAndGoAtTheEdgesFarOffOrBehindOthers) {
  std::map<int, std::vector<TrackLine>> byid;
  for (const TrackLine& line : tracks()) {
    byid[line.id].push_back(line);
  }
  ASSERT_FALSE(byid.empty());
  const double faroff = 4.0 * height() / 120.0;
  for (const auto& [id, lines] : byid) {
    for (const TrackLine* end : {&lines.front(), &lines.back()}) {
      if (end->frame == 1 || end->frame == lastframe) {
        continue;  // in the picture before or after the take
      }
      const Box box = trackbox(*end);
      const bool atedge =
          box.left <= 0 || box.top <= 0 || box.right >= width() || box.bottom >= height();
      EXPECT_TRUE(atedge || end->height <= faroff || end->visibility < 1.0)
          << "object " << id << " appears or vanishes inside the picture in frame " << end->frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, Seed,
    testing::Values(SeedCase{"seed_1", "1", 160, 120, "", true, "along", "crossroads"},
                    SeedCase{"seed_2", "2", 160, 120, "", true, "along", "straight"},
                    SeedCase{"seed_16", "16", 160, 120, "", true, "along", "bend"},
                    SeedCase{"seed_4", "4", 160, 120, "", true, "across", "straight"},
                    SeedCase{"seed_10", "10", 160, 120, "", true, "across", "crossroads"},
                    SeedCase{"seed_8", "8", 160, 120, "", true, "overpass", "straight"},
                    SeedCase{"seed_6", "6", 160, 120, "", true, "overpass", "bend"},
                    SeedCase{"seed_13", "13", 160, 120, "", true, "overpass", "crossroads"},
                    SeedCase{"seed_7", "7", 160, 120, "", true, "oblique", "crossroads"},
                    SeedCase{"seed_12_wide", "12", 256, 144, "", true, "along", "straight"},
                    SeedCase{"seed_5_jitter", "5", 160, 120, "jitter", false, "along", "straight"},
                    SeedCase{"seed_3_pan", "3", 164, 123, "pan", false, "along", "straight"},
                    SeedCase{"seed_38_wind", "38", 160, 120, "wind", true, "oblique", "bend"},
                    SeedCase{"seed_14_conditions", "14", 164, 123,
                             "noise=6,low-framerate=2,camouflage=0.3", true, "oblique",
                             "crossroads"}),
    [](const auto& test) { return std::string(test.param.name); });

// A frame of a seed's scene is the same whatever the range rendered: the frames of a short render
// equal those of a longer one around them, and so do their motion and their lines of truth. Seed
// 14's crossroads at frames 31 to 35 alone and in 1 to 40, and seed 1's at 258 and 259, where
// traffic queues at the signals behind vehicles that come after the frames asked, alone and in
// 255 to 400.
struct RangeCase {
  const char* name;
  const char* seed;
  int wholefirst;  // cppcheck-suppress unusedStructMember
  int wholelast;   // cppcheck-suppress unusedStructMember
  int first;       // cppcheck-suppress unusedStructMember
  int last;        // cppcheck-suppress unusedStructMember
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class SeedRange : public testing::TestWithParam<RangeCase> {};

std::string rangeof(int first, int last) {
  return std::to_string(first) + "-" + std::to_string(last);
}

TEST_P(SeedRange, AFrameIsTheSameWhateverTheRange) {
  const RangeCase& c = GetParam();
  const WrittenTree whole(imggrayscene,
                          {"render", "--seed", c.seed, rangeof(c.wholefirst, c.wholelast)});
  const WrittenTree part(imggrayscene, {"render", "--seed", c.seed, rangeof(c.first, c.last)});
  ASSERT_EQ(whole.outcome.status, 0) << whole.outcome.err;
  ASSERT_EQ(part.outcome.status, 0) << part.outcome.err;
  for (int number = c.first; number <= c.last; ++number) {
    for (const std::string& file : {"frames/imggray" + zeropadded(number, 2) + ".png",
                                    "masks/gt" + zeropadded(number, 6) + ".png",
                                    "instances/" + zeropadded(number, 6) + ".png"}) {
      EXPECT_EQ(whatdiffers(part.dir.path() / file, whole.dir.path() / file), "") << file;
    }
  }
  const std::string pair =
      "flow/" + zeropadded(c.last - 1, 2) + "-" + zeropadded(c.last, 2) + ".flo";
  EXPECT_EQ(whatdiffers(part.dir.path() / pair, whole.dir.path() / pair), "") << pair;
  // gt.txt numbers a take's frames from 1: the part's first is its 1, and the whole's its own
  // number less the whole's first plus one.
  const int shift = c.first - c.wholefirst;
  std::vector<TrackLine> wholelines;
  for (TrackLine line : readtracklines(whole.dir.path() / "mot" / "gt" / "gt.txt")) {
    if (line.frame > shift && line.frame <= shift + c.last - c.first + 1) {
      line.frame -= shift;
      wholelines.push_back(line);
    }
  }
  const std::vector<TrackLine> partlines =
      readtracklines(part.dir.path() / "mot" / "gt" / "gt.txt");
  ASSERT_EQ(partlines.size(), wholelines.size());
  ASSERT_FALSE(partlines.empty());
  for (std::size_t k = 0; k < partlines.size(); ++k) {
    EXPECT_EQ(partlines[k].id, wholelines[k].id);
    EXPECT_EQ(trackbox(partlines[k]), trackbox(wholelines[k]));
    EXPECT_EQ(partlines[k].visibility, wholelines[k].visibility);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, SeedRange,
                         testing::Values(RangeCase{"seed_14", "14", 1, 40, 31, 35},
                                         RangeCase{"seed_1_queues", "1", 255, 400, 258, 259}),
                         [](const testing::TestParamInfo<RangeCase>& param) {
                           return std::string(param.param.name);
                         });

// A seed's scene is the same in every release of its scene version: users publish results on it.
// Seed 1's crossroads seen along its main road (traffic that queues at the signals, turns and
// drives on, people who wait and cross) at a few frames from 1 to 400 and its last two, and a pair
// of frames of each other view and road: seed 4 across a straight road, 6 from an overpass above a
// bend, 7 obliquely at a crossroads, 22 across a crossroads from its corner, 16 along a bend, and
// seed 2's last frames: their tracking truth, what their scene record says of each road user in
// view, how many pixels' motion is known, and a checksum of every file they wrote (a picture's of
// its pixels), against tests/scene/seeds.txt. Where a change of the scene is meant, give it a new
// scene version (sceneversion, scene/conditions.h), rewrite that file by running this test with
// IMGGRAY_UPDATE_SEEDS=1, and say so in the changelog.
struct Stretch {
  const char* seed;  // cppcheck-suppress unusedStructMember
  int first;         // cppcheck-suppress unusedStructMember
  int last;          // cppcheck-suppress unusedStructMember
};

TEST(Seeds, ASeedsSceneIsTheSameInEveryVersion) {
  const fs::path kept = sourcepath("tests/scene/seeds.txt");
  std::string rendered =
      "# Seeds' truth at a few frames, as imggrayscene renders it: each stretch's gt.txt,\n"
      "# scene.json, known motion and every file's checksum. Written by seeds_test with\n"
      "# IMGGRAY_UPDATE_SEEDS=1; see CONTRIBUTING.md.\n";
  for (const auto& [seed, first, last] : std::vector<Stretch>{{"1", 1, 2},
                                                              {"1", 28, 29},
                                                              {"1", 60, 61},
                                                              {"1", 100, 101},
                                                              {"1", 101, 102},
                                                              {"1", 259, 260},
                                                              {"1", 399, 400},
                                                              {"1", 9999, 10000},
                                                              {"4", 150, 151},
                                                              {"6", 30, 31},
                                                              {"7", 200, 201},
                                                              {"22", 30, 31},
                                                              {"16", 45, 46},
                                                              {"2", 9999, 10000}}) {
    const WrittenTree tree(imggrayscene, {"render", "--seed", seed, rangeof(first, last)});
    ASSERT_EQ(tree.outcome.status, 0) << tree.outcome.err;
    rendered += "== seed " + std::string(seed) + ", frames " + rangeof(first, last) + "\n";
    for (const char* file : {"mot/gt/gt.txt", "scene.json"}) {
      rendered += textof(tree.dir.path() / file);
    }
    // How much of the motion both ways is known: where a nearer object is taken for the wrong
    // one, known motion goes unknown.
    for (const std::string& pair : {zeropadded(first, 2) + "-" + zeropadded(last, 2),
                                    zeropadded(last, 2) + "-" + zeropadded(first, 2)}) {
      const std::vector<Motion> field = readflo(tree.dir.path() / "flow" / (pair + ".flo"));
      rendered += "flow/" + pair + ".flo: " +
                  std::to_string(std::count_if(field.begin(), field.end(),
                                               [](const Motion& m) { return m.known(); })) +
                  " known\n";
    }
    for (const std::string& file : fileswithin(tree.dir.path(), "")) {
      if (file != ".imggrayscene-render") {
        rendered += file + ": " + contentsum(tree.dir.path() / file) + "\n";
      }
    }
  }
  if (std::getenv("IMGGRAY_UPDATE_SEEDS") != nullptr) {
    std::ofstream(kept) << rendered;
    GTEST_SKIP() << "wrote " << kept;
  }
  const std::string expected = textof(kept);
  ASSERT_FALSE(expected.empty()) << kept << " is missing";
  // The first line that differs, rather than two pages of text.
  std::istringstream now(rendered);
  std::istringstream before(expected);
  std::string nowline;
  std::string beforeline;
  for (int line = 1; std::getline(before, beforeline); ++line) {
    ASSERT_TRUE(std::getline(now, nowline)) << "ends before line " << line << ": " << beforeline;
    ASSERT_EQ(nowline, beforeline) << "line " << line << " of " << kept;
  }
  EXPECT_FALSE(std::getline(now, nowline)) << "goes on past the end: " << nowline;
}

// A report of a score against a seed's render names the seed, and marks its objects coming and
// going by kind and id.
TEST(Seeds, AReportNamesTheSeedAndItsObjectsEvents) {
  const WrittenTree tree(imggrayscene, {"render", "--seed", "5", "1-40"});
  ASSERT_EQ(tree.outcome.status, 0) << tree.outcome.err;
  RunOptions options;
  options.arguments = {"score", "boxes", "--report", "page.html", "mot/gt/gt.txt"};
  const Outcome scored = runprogram(imggrayscene, tree.dir.path(), options);
  ASSERT_EQ(scored.status, 0) << scored.err;
  std::ifstream in(tree.dir.path() / "page.html");
  std::stringstream page;
  page << in.rdbuf();
  EXPECT_NE(page.str().find("<th>Seed (render --seed)</th><td>5</td>"), std::string::npos);
  // Objects come and go during the take, each named by its kind and id.
  const std::string text = page.str();
  int named = 0;
  for (const std::string kind : {"car", "van", "truck", "bus", "motorbike", "bicycle", "person"}) {
    for (std::size_t at = text.find(kind + " "); at != std::string::npos;
         at = text.find(kind + " ", at + 1)) {
      const std::size_t digits = at + kind.size() + 1;
      const std::size_t end = text.find_first_not_of("0123456789", digits);
      if (end > digits && end != std::string::npos &&
          (text.compare(end, 7, " enters") == 0 || text.compare(end, 9, " has left") == 0)) {
        ++named;
      }
    }
  }
  EXPECT_GT(named, 0);
  EXPECT_EQ(text.find("car enters"), std::string::npos);
}

// Past frame 60 a seed's darkening holds the light at its last: frame 100 under darkening=0.5 is
// half as bright as without.
TEST(Seeds, DarkeningHoldsItsLightPastTheFrameItReaches) {
  const WrittenTree plain(imggrayscene, {"render", "--seed", "3", "99-100"});
  const WrittenTree dark(imggrayscene,
                         {"render", "--seed", "3", "--condition", "darkening=0.5", "99-100"});
  ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
  ASSERT_EQ(dark.outcome.status, 0) << dark.outcome.err;
  const auto mean = [](const Png& frame) {
    return std::accumulate(frame.pixels.begin(), frame.pixels.end(), 0.0) /
           static_cast<double>(frame.pixels.size());
  };
  const double ratio = mean(readgray(dark.dir.path() / "frames" / "imggray100.png")) /
                       mean(readgray(plain.dir.path() / "frames" / "imggray100.png"));
  EXPECT_NEAR(ratio, 0.5, 0.03);
}

// Whether each pixel lies more than `around` pixels (either way, in rows and columns) from every
// pixel of a label but 0.
std::vector<bool> awayfromlabels(const Png& labels, int width, int height, int around) {
  std::vector<bool> away(labels.pixels.size(), true);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      if (labels.pixels[pixelindex(column, row, width)] == 0) {
        continue;
      }
      for (int y = std::max(0, row - around); y <= std::min(height - 1, row + around); ++y) {
        for (int x = std::max(0, column - around); x <= std::min(width - 1, column + around); ++x) {
          away[pixelindex(x, y, width)] = false;
        }
      }
    }
  }
  return away;
}

// A street camera's sensor noise grows with the light, as shot noise does: away from the road
// users and their shadows a frame is the background plus noise of variance 1.5^2 + level / 25
// (and the two roundings' 1/6), the level the background's; it is new in every frame.
TEST(Seeds, AStreetCamerasNoiseGrowsWithTheLight) {
  // Without the lens's vignetting, which background.png, the scene's own levels, leaves out.
  const WrittenTree tree(imggrayscene, {"render", "--seed", "3", "--size", "320x240", "--condition",
                                        "vignetting=0", "1-2"});
  ASSERT_EQ(tree.outcome.status, 0) << tree.outcome.err;
  const Png background = readgray(tree.dir.path() / "background.png", 320, 240);
  struct Band {
    int low;
    int high;
  };
  const std::array<Band, 4> bands{{{40, 70}, {70, 100}, {100, 140}, {180, 256}}};
  std::array<std::vector<double>, 2> noise;
  for (int frame = 1; frame <= 2; ++frame) {
    const Png picture = readgray(
        tree.dir.path() / "frames" / ("imggray" + zeropadded(frame, 2) + ".png"), 320, 240);
    const Png labels =
        readgray(tree.dir.path() / "masks" / ("gt" + zeropadded(frame, 6) + ".png"), 320, 240);
    // The still background: away from the road users that move, whose sides hide part of the
    // sky from the ground around them as well as their shadows.
    const std::vector<bool> still = awayfromlabels(labels, 320, 240, 6);
    for (const Band& band : bands) {
      double sum = 0.0;
      double squares = 0.0;
      double predicted = 0.0;
      int count = 0;
      for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const int level = background.pixels[i];
        if (!still[i] || level < band.low || level >= band.high) {
          continue;
        }
        const double difference = picture.pixels[i] - level;
        sum += difference;
        squares += difference * difference;
        predicted += 1.5 * 1.5 + level / 25.0 + 1.0 / 6.0;
        ++count;
      }
      ASSERT_GT(count, 1000) << "frame " << frame << " band " << band.low;
      const double mean = sum / count;
      EXPECT_NEAR(mean, 0.0, 0.1) << "frame " << frame << " band " << band.low;
      EXPECT_NEAR(std::sqrt(squares / count - mean * mean), std::sqrt(predicted / count),
                  0.06 * std::sqrt(predicted / count))
          << "frame " << frame << " band " << band.low;
    }
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      noise[static_cast<std::size_t>(frame - 1)].push_back(
          labels.pixels[i] == 0 ? picture.pixels[i] - background.pixels[i] : 0.0);
    }
  }
  const double together =
      std::inner_product(noise[0].begin(), noise[0].end(), noise[1].begin(), 0.0);
  const double apart =
      std::sqrt(std::inner_product(noise[0].begin(), noise[0].end(), noise[0].begin(), 0.0) *
                std::inner_product(noise[1].begin(), noise[1].end(), noise[1].begin(), 0.0));
  EXPECT_LT(std::fabs(together / apart), 0.03) << "the frames' noise is correlated";
}

// A seed's compression is a JPEG codec's, each frame compressed on its own: the frames show its
// 8 x 8 blocks (their neighbours differ more across the blocks' edges than within them), the more
// the lower the quality, and a block keeps many levels (a transform's loss, not a few steps of
// levels); every file of truth is the same as without it.
TEST(Seeds, CompressionIsAJpegCodecAndLeavesTheTruth) {
  const auto renderwith = [](const std::string& quality) {
    std::vector<std::string> arguments{"render", "--seed", "3", "--size", "320x240"};
    if (!quality.empty()) {
      arguments.insert(arguments.end(), {"--condition", "compression=" + quality});
    }
    arguments.emplace_back("1-2");
    return std::make_unique<WrittenTree>(imggrayscene, arguments);
  };
  const auto plain = renderwith("");
  const auto better = renderwith("40");
  const auto worse = renderwith("10");
  for (const WrittenTree* tree : {plain.get(), better.get(), worse.get()}) {
    ASSERT_EQ(tree->outcome.status, 0) << tree->outcome.err;
  }
  const auto frameof = [](const WrittenTree& tree) {
    return readgray(tree.dir.path() / "frames" / "imggray01.png", 320, 240).pixels;
  };
  // How much more neighbours differ across the blocks' edges than a block's middle.
  const auto blockiness = [](const std::vector<unsigned char>& frame) {
    double edges = 0.0;
    double middles = 0.0;
    for (std::size_t row = 0; row < 240; ++row) {
      for (std::size_t block = 0; block + 8 < 320; block += 8) {
        const unsigned char* at = frame.data() + row * 320 + block;
        edges += std::abs(at[8] - at[7]);
        middles += std::abs(at[4] - at[3]);
      }
    }
    return edges / middles;
  };
  // The mean number of levels in a block.
  const auto levels = [](const std::vector<unsigned char>& frame) {
    std::size_t sum = 0;
    for (std::size_t top = 0; top < 240; top += 8) {
      for (std::size_t left = 0; left < 320; left += 8) {
        std::set<unsigned char> seen;
        for (std::size_t row = top; row < top + 8; ++row) {
          seen.insert(frame.begin() + static_cast<std::ptrdiff_t>(row * 320 + left),
                      frame.begin() + static_cast<std::ptrdiff_t>(row * 320 + left + 8));
        }
        sum += seen.size();
      }
    }
    return static_cast<double>(sum) / (30.0 * 40.0);
  };
  const auto apart = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      sum += std::abs(a[i] - b[i]);
    }
    return sum / static_cast<double>(a.size());
  };
  const std::vector<unsigned char> clear = frameof(*plain);
  EXPECT_LT(blockiness(clear), 1.15);
  EXPECT_GT(blockiness(frameof(*better)), 1.5);
  EXPECT_GT(blockiness(frameof(*worse)), blockiness(frameof(*better)));
  EXPECT_GT(levels(frameof(*better)), 10.0);
  EXPECT_GT(apart(frameof(*better), clear), 0.5);
  EXPECT_GT(apart(frameof(*worse), clear), apart(frameof(*better), clear));
  for (const WrittenTree* tree : {better.get(), worse.get()}) {
    for (const std::string folder :
         {"masks", "instances", "depth", "flow", "occlusion", "mot/gt"}) {
      const std::set<std::string> files = fileswithin(plain->dir.path(), folder);
      EXPECT_FALSE(files.empty()) << folder;
      for (const std::string& file : files) {
        EXPECT_EQ(contentsum(tree->dir.path() / file), contentsum(plain->dir.path() / file))
            << file;
      }
    }
  }
}

// Seeds draw different scenes: a dozen seeds, no two with the same first frame or scene.json.
TEST(Seeds, DifferentSeedsDrawDifferentScenes) {
  std::map<std::vector<unsigned char>, int> firstframes;
  std::map<std::string, int> scenes;
  for (int seed = 1; seed <= 12; ++seed) {
    const WrittenTree tree(imggrayscene, {"render", "--seed", std::to_string(seed), "1-2"});
    ASSERT_EQ(tree.outcome.status, 0) << tree.outcome.err;
    const auto [frame, newframe] =
        firstframes.emplace(readgray(tree.dir.path() / "frames" / "imggray01.png").pixels, seed);
    EXPECT_TRUE(newframe) << "seeds " << frame->second << " and " << seed << " draw one frame";
    std::string json = textof(tree.dir.path() / "scene.json");
    json.erase(0, json.find("\"frames\""));  // all but the seed itself
    const auto [scene, newscene] = scenes.emplace(json, seed);
    EXPECT_TRUE(newscene) << "seeds " << scene->second << " and " << seed << " draw one scene";
  }
}

// Seed `seed`'s take of frames `range` at 320 x 240, under `condition` where one is given.
std::unique_ptr<WrittenTree> seedtake(const char* seed, const char* condition, const char* range) {
  std::vector<std::string> arguments{"render", "--seed", seed, "--size", "320x240"};
  if (condition != nullptr) {
    arguments.insert(arguments.end(), {"--condition", condition});
  }
  arguments.emplace_back(range);
  return std::make_unique<WrittenTree>(imggrayscene, arguments);
}

// The first of a render's kinds of truth that differs in another, and how; "" where none does.
std::string truthdiffers(const fs::path& one, const fs::path& other) {
  for (const char* truth : {"masks", "instances", "depth", "flow", "occlusion", "mot/gt"}) {
    if (const std::string differs = treediffers(one / truth, other / truth); !differs.empty()) {
      return std::string(truth) + ": " + differs;
    }
  }
  return "";
}

// A street camera's lens darkens its picture towards the corners, by 15 % there unless the
// vignetting condition says otherwise: each pixel's level is the unvignetted one's times 1 - the
// corners' loss times the square of its distance from the centre as a share of a corner's, to
// the sensor's noise. The truth is the same.
TEST(Seeds, VignettingDarkensTowardsTheCornersAndLeavesTheTruth) {
  const auto plain = seedtake("3", "vignetting=0", "1-2");
  const auto strong = seedtake("3", "vignetting=0.8", "1-2");
  const auto camera = seedtake("3", nullptr, "1-2");
  const auto statedown = seedtake("3", "vignetting=0.15", "1-2");
  for (const auto* tree : {plain.get(), strong.get(), camera.get(), statedown.get()}) {
    ASSERT_EQ(tree->outcome.status, 0) << tree->outcome.err;
  }
  EXPECT_EQ(treediffers(camera->dir.path() / "frames", statedown->dir.path() / "frames"), "");
  EXPECT_EQ(truthdiffers(plain->dir.path(), strong->dir.path()), "");
  const fs::path frame = fs::path("frames") / "imggray01.png";
  const Png without = readgray(plain->dir.path() / frame, 320, 240);
  const Png with = readgray(strong->dir.path() / frame, 320, 240);
  // By rings of the squared distance: the mean miss of the law, and of no vignetting at all.
  std::array<double, 4> missed{};
  std::array<double, 4> unvignetted{};
  std::array<int, 4> counts{};
  for (int row = 0; row < 240; ++row) {
    for (int column = 0; column < 320; ++column) {
      const std::size_t i = pixelindex(column, row, 320);
      const double x = column + 0.5 - 160.0;
      const double y = row + 0.5 - 120.0;
      const double share = (x * x + y * y) / (160.0 * 160.0 + 120.0 * 120.0);
      const auto ring = std::min<std::size_t>(3, static_cast<std::size_t>(share * 4.0));
      const double level = without.pixels[i];
      if (level < 20.0 || level > 235.0) {
        continue;  // where a bound clips the noise
      }
      missed[ring] += with.pixels[i] - level * (1.0 - 0.8 * share);
      unvignetted[ring] += std::fabs(with.pixels[i] - level);
      ++counts[ring];
    }
  }
  for (std::size_t ring = 0; ring < counts.size(); ++ring) {
    ASSERT_GT(counts[ring], 1000) << ring;
    EXPECT_NEAR(missed[ring] / counts[ring], 0.0, 0.5) << ring;
  }
  EXPECT_GT(unvignetted[3] / counts[3], 40.0);  // the corners keep barely a third
}

// An open shutter blurs a seed's frames where road users move, and leaves every kind of truth,
// which is the exposure's middle's, as it is.
TEST(Seeds, BlurChangesThePicturesWhereThingsMoveAndLeavesTheTruth) {
  const WrittenTree sharp(imggrayscene, {"render", "--seed", "2", "1-3"});
  const WrittenTree blurred(imggrayscene,
                            {"render", "--seed", "2", "--condition", "blur=1", "1-3"});
  ASSERT_EQ(sharp.outcome.status, 0) << sharp.outcome.err;
  ASSERT_EQ(blurred.outcome.status, 0) << blurred.outcome.err;
  EXPECT_EQ(truthdiffers(sharp.dir.path(), blurred.dir.path()), "");
  const fs::path frame = fs::path("frames") / "imggray02.png";
  const Png before = readgray(sharp.dir.path() / frame);
  const Png after = readgray(blurred.dir.path() / frame);
  const Png labels = readgray(sharp.dir.path() / "masks" / "gt000002.png");
  // Where a moving road user is within 3 pixels.
  const auto nearmover = [&](int column, int row) {
    for (int y = std::max(0, row - 3); y <= std::min(frameheight - 1, row + 3); ++y) {
      for (int x = std::max(0, column - 3); x <= std::min(framewidth - 1, column + 3); ++x) {
        if (labels.pixels[pixelindex(x, y)] == 255) {
          return true;
        }
      }
    }
    return false;
  };
  int nearby = 0;
  int elsewhere = 0;
  for (int row = 0; row < frameheight; ++row) {
    for (int column = 0; column < framewidth; ++column) {
      const std::size_t i = pixelindex(column, row);
      if (std::abs(before.pixels[i] - after.pixels[i]) > 8) {
        ++(nearmover(column, row) ? nearby : elsewhere);
      }
    }
  }
  EXPECT_GT(nearby, 30);
  EXPECT_LT(elsewhere, nearby / 10);
}

// At night a seed's street is dark but where its lamps light it, and its road users' headlamps
// glow; at dusk, before the lamps come on, the camera's gain makes up for the light. Every kind
// of truth is the day's.
TEST(Seeds, NightDarkensTheStreetAndLightsItsLampsAndLeavesTheTruth) {
  const auto day = seedtake("2", nullptr, "1-3");
  const auto dusk = seedtake("2", "night=0.2", "1-3");
  const auto night = seedtake("2", "night", "1-3");
  for (const auto* tree : {day.get(), dusk.get(), night.get()}) {
    ASSERT_EQ(tree->outcome.status, 0) << tree->outcome.err;
  }
  EXPECT_EQ(truthdiffers(day->dir.path(), night->dir.path()), "");
  const fs::path frame = fs::path("frames") / "imggray02.png";
  const Png labels = readgray(day->dir.path() / "masks" / "gt000002.png", 320, 240);
  // The picture's mean, and its brightest pixel on the road users that move.
  const auto measure = [&](const WrittenTree& tree) {
    const Png picture = readgray(tree.dir.path() / frame, 320, 240);
    double sum = 0.0;
    int brightest = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      sum += picture.pixels[i];
      brightest = labels.pixels[i] == 255 ? std::max<int>(brightest, picture.pixels[i]) : brightest;
    }
    return std::pair{sum / static_cast<double>(picture.pixels.size()), brightest};
  };
  const auto [daymean, daybrightest] = measure(*day);
  const double duskmean = measure(*dusk).first;
  const auto [nightmean, nightbrightest] = measure(*night);
  EXPECT_NEAR(duskmean, daymean, 0.02 * daymean);  // the camera's gain makes up for the light
  EXPECT_LT(nightmean, daymean / 3.0);
  EXPECT_GT(nightbrightest, std::max(200, daybrightest));  // a headlamp
}

// Under the weather condition rain falls before a seed's camera: streaks of their own in each
// frame, running down the picture, where the frames of a clear day differ only by their noise
// and what moves; the truth is the clear day's.
TEST(Seeds, WeatherRainsStreaksOfItsOwnInEachFrameAndLeavesTheTruth) {
  const auto clear = seedtake("2", nullptr, "1-3");
  const auto rain = seedtake("2", "weather", "1-3");
  ASSERT_EQ(clear->outcome.status, 0) << clear->outcome.err;
  ASSERT_EQ(rain->outcome.status, 0) << rain->outcome.err;
  EXPECT_EQ(truthdiffers(clear->dir.path(), rain->dir.path()), "");
  const Png labels = readgray(clear->dir.path() / "masks" / "gt000002.png", 320, 240);
  const Png later = readgray(clear->dir.path() / "masks" / "gt000003.png", 320, 240);
  // Pixels of the still background that change by more than 15 from frame 2 to 3, and of those
  // the share whose pixel below changes too.
  const auto changes = [&](const WrittenTree& tree) {
    const Png second = readgray(tree.dir.path() / "frames" / "imggray02.png", 320, 240);
    const Png third = readgray(tree.dir.path() / "frames" / "imggray03.png", 320, 240);
    const auto changed = [&](std::size_t i) {
      return labels.pixels[i] == 0 && later.pixels[i] == 0 &&
             std::abs(second.pixels[i] - third.pixels[i]) > 15;
    };
    int count = 0;
    int downward = 0;
    for (std::size_t i = 0; i + 320 < second.pixels.size(); ++i) {
      if (changed(i)) {
        ++count;
        downward += changed(i + 320) ? 1 : 0;
      }
    }
    return std::pair{count, downward};
  };
  const int clearcount = changes(*clear).first;
  const auto [raincount, raindown] = changes(*rain);
  EXPECT_LT(clearcount, 100);
  EXPECT_GT(raincount, 3000);
  EXPECT_GT(raindown, raincount / 3);  // streaks, not specks
}

// The wind condition takes the day's wind as far times its strength and the square root of that
// as fast, any way it blew; in still air the foliage's motion is nothing. The labels are the
// day's.
TEST(Seeds, TheWindConditionScalesTheDaysWind) {
  const auto windof = [](const fs::path& render) {
    const Json json = parsejson(textof(render / "scene.json"));
    return std::array<double, 3>{json["wind"][0].number, json["wind"][1].number,
                                 json["wind"][2].number};
  };
  const WrittenTree day(imggrayscene, {"render", "--seed", "38", "1-2"});
  ASSERT_EQ(day.outcome.status, 0) << day.outcome.err;
  const std::array<double, 3> own = windof(day.dir.path());
  ASSERT_GT(own[0], 0.0);
  for (const double strength : {0.0, 0.5, 1.5}) {
    const std::string condition = "wind=" + std::to_string(strength);
    const WrittenTree windy(imggrayscene,
                            {"render", "--seed", "38", "--condition", condition, "1-2"});
    ASSERT_EQ(windy.outcome.status, 0) << windy.outcome.err;
    const std::array<double, 3> wind = windof(windy.dir.path());
    EXPECT_DOUBLE_EQ(wind[0], own[0] * strength) << condition;
    EXPECT_DOUBLE_EQ(wind[1], own[1]) << condition;
    EXPECT_DOUBLE_EQ(wind[2], own[2] * std::sqrt(strength)) << condition;
    EXPECT_EQ(textof(windy.dir.path() / "masks" / "gt000002.png"),
              textof(day.dir.path() / "masks" / "gt000002.png"))
        << condition;
    if (strength == 0.0) {
      const std::vector<Motion> flow = readflo(windy.dir.path() / "flow" / "01-02.flo");
      const std::vector<Motion> dayflow = readflo(day.dir.path() / "flow" / "01-02.flo");
      ASSERT_EQ(flow.size(), dayflow.size());
      int stilled = 0;
      for (std::size_t i = 0; i < flow.size(); ++i) {
        // Still to the rounding of a point's way into the world and back.
        const bool still = std::hypot(flow[i].dx, flow[i].dy) < 1e-4;
        const bool swayed = dayflow[i].known() && std::hypot(dayflow[i].dx, dayflow[i].dy) > 1e-3;
        stilled += still && swayed ? 1 : 0;
      }
      EXPECT_GT(stilled, 100);  // the foliage's pixels, still in still air
    }
  }
}

// A render that names the scene version this imggrayscene draws is the render without it, and
// its record and scene.json name the version either way.
TEST(Seeds, TheSceneVersionNamedIsTheOneDrawn) {
  const WrittenTree named(imggrayscene, {"render", "--seed", "4", "--scene-version", "6", "1-3"});
  ASSERT_EQ(named.outcome.status, 0) << named.outcome.err;
  const WrittenTree plain(imggrayscene, {"render", "--seed", "4", "1-3"});
  ASSERT_EQ(plain.outcome.status, 0) << plain.outcome.err;
  EXPECT_EQ(treediffers(plain.dir.path(), named.dir.path()), "");
  EXPECT_NE(textof(plain.dir.path() / ".imggrayscene-render")
                .find("\nrender 1-3 --size 160x120 --seed 4 --scene-version 6\n"),
            std::string::npos);
  EXPECT_NE(textof(plain.dir.path() / "scene.json").find("\n  \"sceneversion\": 6,\n"),
            std::string::npos);
}

// What --seed refuses, with status 2 and the reason; a seed's range reaches to 10000.
TEST(Seeds, RefusesWhatIsNotASeedsScene) {
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"--seed", "0", "1-2"}, "--seed takes a number from 1 to 4294967295, not '0'"},
      {{"--seed", "4294967296", "1-2"}, "not '4294967296'"},
      {{"--seed", "07", "1-2"}, "not '07'"},
      {{"--seed", "x", "1-2"}, "not 'x'"},
      {{"--seed", "1", "--condition", "traffic", "1-2"},
       "condition traffic is the pass's van: a seed's scene draws its own traffic"},
      {{"--seed", "1", "--condition", "stop=3", "1-2"},
       "condition stop is the pass's car's: a seed's scene draws its own stops"},
      {{"--seed", "1", "1-10001"}, "bad range '1-10001'"},
      // The scene version: the one this imggrayscene draws, with a seed.
      {{"--seed", "1", "--scene-version", "1", "1-2"},
       "--scene-version 1: this imggrayscene draws the seeds' scenes of scene version 6"},
      {{"--condition", "pan", "1-2"},
       "condition pan sweeps a seed's camera through its world: it needs --seed"},
      {{"--condition", "wind=0.5", "1-2"},
       "condition wind sways a seed's foliage: it needs --seed"},
      {{"--condition", "blur", "1-2"}, "condition blur opens a seed's shutter: it needs --seed"},
      {{"--condition", "night", "1-2"}, "condition night lights a seed's street: it needs --seed"},
      {{"--seed", "1", "--scene-version", "0", "1-2"},
       "--scene-version takes a number from 1 to 99999, not '0'"},
      {{"--scene-version", "1", "1-2"}, "--scene-version goes with --seed"},
      {{"1-61"}, "bad range '1-61'"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = {"render"};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    options.arguments.emplace_back("out");
    const Outcome outcome = runprogram(imggrayscene, dir.path(), options);
    EXPECT_EQ(outcome.status, 2) << c.said;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out")) << c.said;
  }
}

// Far into a seed's scene ids run into the hundreds: instances keep them whole, and KITTI's
// 8-bit obj_map takes them round 1 to 254, never 0 (the road) nor 255 (an outline), in every
// pair of the take. Seed 2's frames 9999 and 10000, every road user in view past id 254, and seed
// 5's frames 3071 and 3072, where the road user of id 255 itself is in view beside lower ones.
struct FarCase {
  const char* name;
  std::vector<std::string> render;  // cppcheck-suppress unusedStructMember
  int first;                        // cppcheck-suppress unusedStructMember
  int last;                         // cppcheck-suppress unusedStructMember
  int mustshow;                     // cppcheck-suppress unusedStructMember
  // Whether every object in view has an id past 254.
  bool onlypast254;  // cppcheck-suppress unusedStructMember
};

void PrintTo(const FarCase& c, std::ostream* out) { *out << c.name; }

class FarFrames : public testing::TestWithParam<FarCase> {};

TEST_P(FarFrames, KeepTheirIdsInEveryLayout) {
  const FarCase& c = GetParam();
  std::vector<std::string> arguments{"render"};
  arguments.insert(arguments.end(), c.render.begin(), c.render.end());
  arguments.insert(arguments.end(), {"--layout", "kitti", rangeof(c.first, c.last)});
  const WrittenTree far(imggrayscene, arguments);
  ASSERT_EQ(far.outcome.status, 0) << far.outcome.err;
  std::set<int> shown;
  for (int frame = c.first; frame < c.last; ++frame) {
    const std::vector<std::uint16_t> ids =
        readgray16(far.dir.path() / "instances" / (zeropadded(frame, 6) + ".png"));
    const Png objects = readgray(far.dir.path() / "kitti" / "obj_map" /
                                 (zeropadded(frame - c.first, 6) + "_10.png"));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const int id = ids[i];
      const int expected = id == 0 ? 0 : id == 65535 ? 255 : (id - 1) % 254 + 1;
      ASSERT_EQ(objects.pixels[i], expected)
          << "frame " << frame << ", pixel " << i << " of object " << id;
      shown.insert(id);
    }
  }
  EXPECT_TRUE(shown.contains(c.mustshow)) << "object " << c.mustshow << " in view";
  if (c.onlypast254) {
    for (const TrackLine& line : readtracklines(far.dir.path() / "mot" / "gt" / "gt.txt")) {
      EXPECT_GT(line.id, 254);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Far, FarFrames,
    testing::Values(FarCase{"seed_2_last_frames", {"--seed", "2"}, 9999, 10000, 650, true},
                    FarCase{"seed_5_object_255", {"--seed", "5"}, 3071, 3072, 255, false}),
    [](const testing::TestParamInfo<FarCase>& param) { return std::string(param.param.name); });

}  // namespace
