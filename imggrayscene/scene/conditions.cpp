#include "scene/conditions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "scene/noise.h"
#include "support/text.h"

namespace scene {

namespace {

// Strengths' numbers are plain decimals; the bounds keep the scene a scene (a light above zero,
// a shake within the picture, a stop the pass can hold).
constexpr StrengthBound anynumber{0.0, 0.0, false};

// The deviation of the noise condition's sum of three draws from -8 to 8 at its own strength.
const double noisedeviation = std::sqrt(72.0);

}  // namespace

const std::vector<ConditionRow>& conditiontable() {
  static const std::vector<ConditionRow> table{
      {"noise",
       "sensor noise of deviation 8.5 grey levels, four times the default",
       [](Conditions& c) {
         c.noisedraws = 3;  // 3 x (8 x 9 / 3) = 72: a standard deviation of 8.49
         c.noisespan = 8;
       },
       33,
       {"noise=SIGMA: the noise's standard deviation in grey levels, 0 to 64",
        1,
        {{{0.0, 64.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) {
          c.noisedraws = 3;
          c.noisespan = 8;
          c.noisescale = x[0] / noisedeviation;
        }}},
      {"darkening",
       "the light falls steadily, to a third at frame 60, as at dusk",
       [](Conditions& c) { c.lightatlast = 1.0 / 3.0; },
       55,
       {"darkening=F: the fraction of the light left at frame 60, 0.01 to 1",
        1,
        {{{0.01, 1.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.lightatlast = x[0]; }}},
      {"light-switch",
       "the light drops to 60 % between frames 30 and 31 and stays there",
       [](Conditions& c) {
         c.switchframe = 31;
         c.switchedlight = 0.6;
       },
       31,
       {"light-switch=F[@N]: the light becomes F of itself, 0.05 to 4, from frame N, 2 to 60 "
        "(31)",
        2,
        {{{0.05, 4.0, false}, {2.0, 60.0, true}}},
        [](Conditions& c, const std::array<double, 2>& x) {
          c.switchedlight = x[0];
          c.switchframe = std::isnan(x[1]) ? 31 : static_cast<int>(x[1]);
        }}},
      {"jitter",
       "the camera shakes: each frame offset by up to 2 px each way",
       [](Conditions& c) { c.jitter = 2.0; },
       33,
       {"jitter=D: the shake's reach each way in pixels of 160 x 120, 0 to 16",
        1,
        {{{0.0, 16.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.jitter = x[0]; }}},
      {"traffic",
       "a van drives the other way and passes behind the car",
       [](Conditions& c) { c.traffic = true; },
       33,
       {"", 0, {}, nullptr}},
      {"low-framerate",
       "a third of the frame rate: frame n shows the moment 30 + 3 (n - 30)",
       [](Conditions& c) { c.framestep = 3; },
       33,
       {"low-framerate=K: frame n shows the moment 30 + K (n - 30), K 2 to 10",
        1,
        {{{2.0, 10.0, true}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) {
          c.framestep = static_cast<int>(x[0]);
        }}},
      {"camouflage",
       "the vehicles take on the road's grey: 85 % of the way to it",
       [](Conditions& c) { c.camouflage = 0.85; },
       33,
       {"camouflage=F: how far the vehicles' shades go to the road's grey, 0 to 1",
        1,
        {{{0.0, 1.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.camouflage = x[0]; }}},
      {"weather",
       "fog: the contrast falls with distance, by 60 % at the top of the picture",
       [](Conditions& c) { c.fog = 0.6; },
       33,
       {"weather=F: the fog's share of the farthest pixels' level, 0 to 1",
        1,
        {{{0.0, 1.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.fog = x[0]; }}},
      {"compression",
       "a low-quality codec's 8 x 8 blocks: levels in steps of 12 about each mean (a seed's "
       "frames JPEG at quality 30)",
       [](Conditions& c) {
         c.blockstep = 12;
         c.jpegquality = 30;
       },
       33,
       {"compression=Q: the step of the blocks' levels, or a seed's JPEG quality, whole, 2 to 64",
        1,
        {{{2.0, 64.0, true}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) {
          c.blockstep = static_cast<int>(x[0]);
          c.jpegquality = static_cast<int>(x[0]);
        }}},
      {"vignetting",
       "the lens darkens the picture towards its corners, which lose 40 % of the light",
       [](Conditions& c) { c.vignetting = 0.4; },
       33,
       {"vignetting=F: the share of the light the corners lose, 0 to 0.8",
        1,
        {{{0.0, 0.8, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.vignetting = x[0]; }}},
      {"pan",
       "a seed's camera sweeps, panning up to 4 degrees a second, tilting and zooming",
       [](Conditions& c) { c.pan = 4.0; },
       33,
       {"pan=D: the sweep's fastest pan in degrees a second, 0.5 to 10",
        1,
        {{{0.5, 10.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.pan = x[0]; }}},
      {"night",
       "a seed's street at night: the daylight at 3 %, street lamps, headlamps and tail lamps "
       "lit, the camera's gain four times the day's",
       [](Conditions& c) { c.night = 1.0; },
       33,
       {"night=F: from day (0) through dusk to night (1), the lamps lit from 0.3",
        1,
        {{{0.0, 1.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.night = x[0]; }}},
      {"blur",
       "a seed's shutter stays open for half of each frame's interval: what moves is blurred",
       [](Conditions& c) { c.blur = 0.5; },
       33,
       {"blur=F: the share of a frame's interval the shutter is open, 0 to 1",
        1,
        {{{0.0, 1.0, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.blur = x[0]; }}},
      {"wind",
       "a seed's foliage sways in a strong wind, 1.5 times as far as the day's wind takes it",
       [](Conditions& c) { c.wind = 1.5; },
       33,
       {"wind=X: the sway's reach as a multiple of the day's wind's, 0 (still air) to 1.5, its "
        "speed the square root of that",
        1,
        {{{0.0, 1.5, false}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) { c.wind = x[0]; }}},
      {"stop",
       "the car brakes at frame 30, stands from 36 to 51, then drives on",
       [](Conditions& c) {
         c.brakeframe = 30;
         c.brakeframes = 6;
         c.standframes = 15;
       },
       40,
       {"stop=N: the frames the car stands, 0 to 100, braking from frame 30",
        1,
        {{{0.0, 100.0, true}, anynumber}},
        [](Conditions& c, const std::array<double, 2>& x) {
          c.brakeframe = 30;
          c.brakeframes = 6;
          c.standframes = static_cast<int>(x[0]);
        }}},
  };
  return table;
}

std::string Conditions::name() const {
  std::string joined;
  for (const std::string_view part : names) {
    addtolist(joined, part, ",");
  }
  return joined;
}

namespace {

// A strength's numbers, X or X@Y, each within its bounds (Y NaN where it is not given), or
// nothing with what is wrong in `error`.
std::optional<std::array<double, 2>> parsestrength(const ConditionRow& row, std::string_view text,
                                                   std::string& error) {
  const std::string wrong = "condition " + std::string(row.name) + " takes ";
  if (row.strength.numbers == 0) {
    error = wrong + "no strength, not '" + std::string(text) + "'";
    return std::nullopt;
  }
  std::array<double, 2> numbers{std::nan(""), std::nan("")};
  const auto at = text.find('@');
  const std::array<std::string_view, 2> parts{
      text.substr(0, at), at == std::string_view::npos ? std::string_view() : text.substr(at + 1)};
  const bool toomany = at != std::string_view::npos && row.strength.numbers < 2;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k == 1 && at == std::string_view::npos) {
      break;
    }
    const StrengthBound& bound = row.strength.bounds.at(k);
    double value = 0.0;
    const auto [end, status] = std::from_chars(parts[k].data(), parts[k].data() + parts[k].size(),
                                               value, std::chars_format::fixed);
    if (toomany || parts[k].empty() || status != std::errc() ||
        end != parts[k].data() + parts[k].size() || !std::isfinite(value) || value < bound.least ||
        value > bound.most || (bound.whole && value != std::floor(value))) {
      error = wrong + std::string(row.strength.what) + "; not '" + std::string(text) + "'";
      return std::nullopt;
    }
    numbers.at(k) = value;
  }
  return numbers;
}

}  // namespace

std::optional<Conditions> parseconditions(std::string_view text, std::string& error) {
  const auto& table = conditiontable();
  // Per row: whether it is named, and its strength's numbers where one is given.
  std::vector<bool> named(table.size(), false);
  std::vector<std::optional<std::array<double, 2>>> strengths(table.size());
  for (std::size_t start = 0; start <= text.size();) {
    const auto comma = std::min(text.find(',', start), text.size());
    const std::string_view item = text.substr(start, comma - start);
    const auto equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const ConditionRow& r) { return r.name == name; });
    if (row == table.end()) {
      std::string names;
      for (const ConditionRow& r : table) {
        addtolist(names, r.name, " ");
      }
      error = "unknown condition '" + std::string(name) + "' (the conditions: " + names + ")";
      return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(row - table.begin());
    if (named[at]) {
      error = "condition '" + std::string(name) + "' given twice";
      return std::nullopt;
    }
    named[at] = true;
    if (equals != std::string_view::npos) {
      strengths[at] = parsestrength(*row, item.substr(equals + 1), error);
      if (!strengths[at]) {
        return std::nullopt;
      }
    }
    start = comma + 1;
  }
  Conditions conditions;
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (!named[k]) {
      continue;
    }
    std::string name(table[k].name);
    if (strengths[k]) {
      table[k].strength.apply(conditions, *strengths[k]);
      const auto& numbers = *strengths[k];
      name += '=';
      name += exactnumber(numbers[0]);
      if (!std::isnan(numbers[1])) {
        name += '@';
        name += exactnumber(numbers[1]);
      }
    } else {
      table[k].apply(conditions);
    }
    conditions.names.push_back(std::move(name));
  }
  return conditions;
}

std::string clasheswithscene(const Conditions& conditions) {
  if (conditions.seed == 0) {
    // The conditions only a seed's world holds: whether each is given, and what it does there.
    const std::array<std::pair<bool, std::string_view>, 4> seedsalone{{
        {conditions.pan != 0.0, "pan sweeps a seed's camera through its world"},
        {conditions.night != 0.0, "night lights a seed's street"},
        {conditions.blur != 0.0, "blur opens a seed's shutter"},
        {conditions.wind != 1.0, "wind sways a seed's foliage"},
    }};
    const auto* const given = std::find_if(seedsalone.begin(), seedsalone.end(),
                                           [](const auto& each) { return each.first; });
    return given != seedsalone.end()
               ? "condition " + std::string(given->second) + ": it needs --seed"
               : "";
  }
  if (conditions.traffic) {
    return "condition traffic is the pass's van: a seed's scene draws its own traffic";
  }
  if (conditions.brakeframe != 0) {
    return "condition stop is the pass's car's: a seed's scene draws its own stops";
  }
  return "";
}

int momentof(const Conditions& conditions, int frame) {
  constexpr int middle = 30;
  return conditions.framestep == 1 ? frame : middle + conditions.framestep * (frame - middle);
}

double lightof(const Conditions& conditions, int frame) {
  const int moment = momentof(conditions, frame);
  double light = 1.0;
  if (conditions.lightatlast != 1.0) {
    const double fall = static_cast<double>(moment - passfirstframe) /
                        static_cast<double>(passlastframe - passfirstframe);
    // A seed's take runs past frame 60: its light stays at its last from there on.
    const double along = conditions.seed == 0 ? fall : std::clamp(fall, 0.0, 1.0);
    light = 1.0 + (conditions.lightatlast - 1.0) * along;
  }
  if (conditions.switchframe != 0 && moment >= conditions.switchframe) {
    light *= conditions.switchedlight;
  }
  return light;
}

Point cameraoffset(const Conditions& conditions, int frame) {
  if (conditions.jitter == 0.0) {
    return {0.0, 0.0};
  }
  // Uniform in [-jitter, jitter), a fixed function of the frame.
  const auto shake = [&](std::int32_t axis) {
    return conditions.jitter * (2.0 * unit(frame, axis, 5003U) - 1.0);
  };
  return {shake(0), shake(1)};
}

}  // namespace scene
