// The challenge conditions the pass can be rendered under, as the change-detection benchmarks
// sort their clips into categories: each is a row of parameters that the renderer reads, fixed
// by its name, so that two users who name it get the same frames. Without any, the scene is
// the default one, byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/picture.h"

namespace scene {

// The version of the scenes the seeds draw. A seed draws the same scene in every release until
// the CHANGELOG names a new version; a render records the version that drew it, and score
// refuses to take its truth from a render of another.
inline constexpr int sceneversion = 6;

// What a street camera's lens loses of the light in the picture's corners.
inline constexpr double streetvignetting = 0.15;

struct Conditions {
  // Sensor noise: 0 draws is the default noise (two uniform steps of -2..2, a standard deviation
  // of 2 grey levels); otherwise the sum of `noisedraws` uniform levels from -noisespan to
  // noisespan, independent per pixel and frame.
  int noisedraws = 0;
  int noisespan = 0;
  // The noise of `noisedraws` times this, rounded to whole levels: a strength of its own.
  double noisescale = 1.0;
  // The light: it falls in a straight line from 1 in frame 1 to `lightatlast` in frame 60, and
  // from frame `switchframe` on (0: never) it is `switchedlight` of what it would be.
  double lightatlast = 1.0;
  int switchframe = 0;
  double switchedlight = 1.0;
  // The car's stop (brakeframe 0: it drives on): from frame `brakeframe` it brakes to a stand
  // over `brakeframes` frames, stands `standframes` frames, and takes `brakeframes` frames to be
  // back at its speed.
  int brakeframe = 0;
  int brakeframes = 0;
  int standframes = 0;
  // The camera shakes: each frame is offset by its own amount, up to `jitter` pixels each way
  // (0: a still camera); a seed's camera turns by as much.
  double jitter = 0.0;
  // A seed's camera, a PTZ camera, sweeps back and forth, panning at up to `pan` degrees a
  // second, tilting at a quarter of that, and zooming `pan` percent a second (0: it stands).
  double pan = 0.0;
  // A seed's street at dusk or at night: 0 the day, 1 the night (the daylight at 3 %); from 0.3
  // on, its street lamps and road users' lamps are lit and the camera's gain rises with it.
  double night = 0.0;
  // A seed's shutter stays open for this share of a frame's interval about its moment, so that
  // what moves is blurred (0: an instant).
  double blur = 0.0;
  // A seed's wind: the foliage swayed `wind` times as far as the day's wind takes it, and the
  // square root of that as fast (1: the day's own wind; 0: still air).
  double wind = 1.0;
  // A second vehicle, a van, drives the other way in the far lane.
  bool traffic = false;
  // A low frame rate: frame n shows the moment of frame 30 + framestep (n - 30) of the scene
  // (1: every moment, as the default).
  int framestep = 1;
  // The vehicles take the shade of the road beneath them to this fraction (0: their own).
  double camouflage = 0.0;
  // Fog: the share of a level that the fog's takes at the picture's top, the farthest of the
  // scene, falling towards the bottom (0: clear air).
  double fog = 0.0;
  // A codec's block artefacts: the pass's, each 8 x 8 block's levels kept in steps of
  // `blockstep` about its mean (0: none); a seed's, each frame compressed on its own as JPEG by
  // libjpeg at quality `jpegquality` (0: none).
  int blockstep = 0;
  int jpegquality = 0;
  // The lens's vignetting: the share of the light the picture's corners lose, falling as the
  // square of the distance from the centre; none, the camera's own (a street camera's
  // `streetvignetting`, the pass's nothing).
  std::optional<double> vignetting;
  // The scene drawn from this seed (0: the pass, the car and with traffic the van).
  std::uint32_t seed = 0;
  // The conditions in force, in the table's order, each as --condition takes it: its name, and
  // where one was given its strength (noise=12).
  std::vector<std::string> names;
  // The size the scene is rendered at: the scene is the same at every size, its pixels finer.
  PictureSize size;

  [[nodiscard]] bool any() const { return !names.empty(); }
  // Whether the exposure is the default one: the light and the noise unchanged.
  [[nodiscard]] bool defaultexposure() const {
    return noisedraws == 0 && lightatlast == 1.0 && switchframe == 0 && jitter == 0.0 &&
           pan == 0.0 && framestep == 1 && camouflage == 0.0 && fog == 0.0 && blockstep == 0 &&
           jpegquality == 0 && !vignetting;
  }
  // The names joined by commas, as --condition takes them; empty for none.
  [[nodiscard]] std::string name() const;
};

// The bounds of one number of a condition's strength.
struct StrengthBound {
  double least;
  double most;
  bool whole;  // a whole number only
};

// The strength a condition takes as NAME=X (or NAME=X@Y): what its numbers are, in their units,
// their bounds, and how they set the parameters. A condition without one has `numbers` 0.
struct Strength {
  std::string_view what;  // for help and messages, "" where it takes none
  int numbers;            // 0, 1, or 2 (X@Y, Y optional)
  std::array<StrengthBound, 2> bounds;
  void (*apply)(Conditions&, const std::array<double, 2>&);
};

// One condition: its name, what it changes (for help and messages), how it sets the parameters
// at its own strength, the frame that shows it best (in docs/conditions/), and the strength it
// takes otherwise.
struct ConditionRow {
  std::string_view name;
  std::string_view what;
  void (*apply)(Conditions&);
  int shownframe;
  Strength strength;
};

// Every condition, in the order their names are joined.
const std::vector<ConditionRow>& conditiontable();

// NAME[=STRENGTH][,NAME[=STRENGTH]...]: the conditions named, each at its own strength or the
// one given, or nothing, with what is wrong in `error`, where a name is unknown or given twice,
// or a strength is not a number within its bounds or given to a condition that takes none.
std::optional<Conditions> parseconditions(std::string_view text, std::string& error);

// Where the conditions name one that belongs to the pass's own vehicles (traffic, its van; stop,
// its car's stop), which a seed's scene does not hold, or, without a seed, one that only a seed's
// world has (pan, its camera's sweep; wind, its foliage's sway; blur, its shutter; night, its
// lamps): what to tell the user; else "".
std::string clasheswithscene(const Conditions& conditions);

// The moment of the scene a frame shows: the frame itself, or under a low frame rate the frame
// 30 + framestep (frame - 30). The vehicles, the light and the stop follow the moment; the
// camera's shake and the sensor noise belong to the frame.
int momentof(const Conditions& conditions, int frame);

// The share of the day's light a seed's street has at a night condition's strength: falling in
// a straight line from the day's to 3 % of it at night.
inline double nightdaylight(double night) {
  constexpr double nightlight = 0.03;
  return 1.0 - (1.0 - nightlight) * night;
}

// The fraction of the default light that reaches the scene in a frame.
double lightof(const Conditions& conditions, int frame);

// Where the camera looks in a frame, relative to the still camera: a picture's pixel (c, r)
// shows the scene's point (c, r) + offset.
Point cameraoffset(const Conditions& conditions, int frame);

}  // namespace scene
