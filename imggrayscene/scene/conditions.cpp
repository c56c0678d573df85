#include "scene/conditions.h"

#include <algorithm>

#include "scene/noise.h"
#include "support/text.h"

namespace scene {

const std::vector<ConditionRow>& conditiontable() {
  static const std::vector<ConditionRow> table{
      {"noise", "sensor noise of deviation 8.5 grey levels, four times the default",
       [](Conditions& c) {
         c.noisedraws = 3;  // 3 x (8 x 9 / 3) = 72: a standard deviation of 8.49
         c.noisespan = 8;
       },
       33},
      {"darkening", "the light falls steadily, to a third at frame 60, as at dusk",
       [](Conditions& c) { c.lightatlast = 1.0 / 3.0; }, 55},
      {"light-switch", "the light drops to 60 % between frames 30 and 31 and stays there",
       [](Conditions& c) {
         c.switchframe = 31;
         c.switchedlight = 0.6;
       },
       31},
      {"jitter", "the camera shakes: each frame offset by up to 2 px each way",
       [](Conditions& c) { c.jitter = 2.0; }, 33},
      {"traffic", "a van drives the other way and passes behind the car",
       [](Conditions& c) { c.traffic = true; }, 33},
      {"stop", "the car brakes at frame 30, stands from 36 to 51, then drives on",
       [](Conditions& c) {
         c.brakeframe = 30;
         c.brakeframes = 6;
         c.standframes = 15;
       },
       40},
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

std::optional<Conditions> parseconditions(std::string_view text, std::string& error) {
  const auto& table = conditiontable();
  std::vector<bool> named(table.size(), false);
  for (std::size_t start = 0; start <= text.size();) {
    const auto comma = std::min(text.find(',', start), text.size());
    const std::string_view name = text.substr(start, comma - start);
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
    start = comma + 1;
  }
  Conditions conditions;
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (named[k]) {
      table[k].apply(conditions);
      conditions.names.push_back(table[k].name);
    }
  }
  return conditions;
}

double lightof(const Conditions& conditions, int frame) {
  double light = 1.0;
  if (conditions.lightatlast != 1.0) {
    const double along = static_cast<double>(frame - passfirstframe) /
                         static_cast<double>(passlastframe - passfirstframe);
    light = 1.0 + (conditions.lightatlast - 1.0) * along;
  }
  if (conditions.switchframe != 0 && frame >= conditions.switchframe) {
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
