// The report of a scoring as one page of HTML (score --report): it opens offline in any browser
// and fetches nothing, and shows what was scored against which truth, the pooled figures and the
// requirements, the figures frame by frame with the scene's events, and the worst frames drawn
// with their errors (the pictures each kind of scoring draws, scoring.h).
#pragma once

#include <string>
#include <vector>

#include "scoring/scoring.h"

namespace scene {

// The outcome of a --require: its text, the pooled figure, and whether it was met.
struct RequirementOutcome {
  std::string text;
  double figure;
  bool met;
};

// The report as one page of HTML that needs nothing from anywhere else: what was scored against
// which truth, the pooled figures and the requirements, the timeline of the per-frame figure,
// and the worst frames drawn. The files are those framesoffiles() gave the room.
std::string htmlreport(const Options& options, const Report& report,
                       const std::vector<RequirementOutcome>& requirements);

// A dataset's report as one page of HTML: what was scored, the combined figures and the
// requirements, a line per sequence linked to its own section, and in each section the
// sequence's figures, its timelines and its worst frames drawn.
std::string htmldatasetreport(const Options& options, const DatasetScore& score,
                              const std::vector<RequirementOutcome>& requirements);

}  // namespace scene
