#include "pass/pass.h"

#include <string>

#include "pass/files.h"
#include "pass/formats.h"
#include "support/text.h"

namespace scene {

const std::vector<fs::path> passentries{"frames",         "raw",       "ground-truth.csv",
                                        "background.png", "masks",     "flow",
                                        "occlusion",      "instances", "mot",
                                        "kitti",          "cdnet",     "scene.json",
                                        "depth"};

namespace {

// The folders of a pass's files: those of every render, raw/ where asked for, depth/ for a
// seed's street.
void makepassfolders(const fs::path& dir, bool raw, bool seeded) {
  for (const char* folder :
       {"frames", "masks", "flow", "occlusion", "instances", "mot/img1", "mot/gt"}) {
    makefolders(dir / folder);
  }
  if (raw) {
    makefolders(dir / "raw");
  }
  if (seeded) {
    makefolders(dir / "depth");
  }
}

}  // namespace

void writepass(const fs::path& dir, const Renderer& renderer, int first, int last, bool raw,
               const Layouts& layouts, const std::function<void(int done)>& afterbatch) {
  const bool seeded = renderer.conditions().seed != 0;
  makepassfolders(dir, raw, seeded);
  const fs::path kittidir = dir / "kitti";
  if (layouts.kitti) {
    for (const char* folder :
         {"image_2", "flow_occ", "flow_noc", "obj_map", "image_02/0000", "label_02"}) {
      makefolders(kittidir / folder);
    }
    if (seeded) {
      makefolders(kittidir / "calib");
    }
  }
  const fs::path cdnetdir = dir / "cdnet";
  if (layouts.cdnet) {
    makefolders(cdnetdir / "input");
    makefolders(cdnetdir / "groundtruth");
    writecdnetleadin(cdnetdir, renderer, renderer.render(first), last);
  }
  writeflowkey(dir / "flow" / "key.png");
  const auto count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  std::vector<std::string> truthlines(count);
  std::vector<TrackedFrame> tracked(count);
  // Each frame's files in tasks of their own, so that even a batch of one large frame takes
  // several threads: each given the frame before it (none for the first).
  using Task = std::function<void(const Shot* before, const Shot& shot)>;
  std::vector<Task> tasks{
      [&](const Shot* /*before*/, const Shot& shot) {
        writeframe(dir, shot, first);
        if (layouts.cdnet) {
          writecdnetframe(cdnetdir, shot, first);
        }
      },
      [&](const Shot* /*before*/, const Shot& shot) {
        writemask(dir / "masks", shot.rendered);
        writeinstances(dir / "instances", shot.rendered);
        if (seeded) {
          writedepth(dir / "depth", shot.rendered);
        }
        truthlines[static_cast<std::size_t>(shot.rendered.frame - first)] =
            groundtruthline(shot.rendered, renderer.conditions());
      },
      [&](const Shot* /*before*/, const Shot& shot) {
        const auto place = static_cast<std::size_t>(shot.rendered.frame - first);
        tracked[place] = trackedframe(
            place, truthobjects(renderer.scene(), shot.rendered, renderer.conditions()),
            shot.rendered.size);
      },
      [&](const Shot* before, const Shot& shot) {
        if (before == nullptr) {
          writeplate(dir / "background.png", renderer.background(shot.rendered),
                     shot.rendered.size);
          return;
        }
        const std::vector<Flow> field = writeflow(dir / "flow", before->rendered, shot.rendered);
        if (layouts.kitti) {
          writekittipair(kittidir, before->rendered, shot.rendered, field, first);
        }
      },
      [&](const Shot* before, const Shot& shot) {
        if (before != nullptr) {
          writebackward(dir / "flow", before->rendered, shot.rendered);
        }
      },
      [&](const Shot* before, const Shot& shot) {
        if (before != nullptr) {
          writeocclusion(dir / "occlusion", before->rendered, shot.rendered);
        }
      }};
  if (raw) {
    tasks.emplace_back([&](const Shot* /*before*/, const Shot& shot) { writeraw(dir, shot); });
  }
  if (layouts.kitti) {
    // KITTI's pictures, three times the frame's bytes.
    tasks.emplace_back([&](const Shot* /*before*/, const Shot& shot) {
      writekittiframe(kittidir, shot, first, last);
    });
  }
  shootinbatches(
      renderer, first, last, static_cast<int>(tasks.size()),
      [&](const Shot* before, const Shot& shot, int task) {
        tasks[static_cast<std::size_t>(task)](before, shot);
      },
      afterbatch);
  writegroundtruth(dir / "ground-truth.csv", truthlines,
                   renderer.conditions().traffic || renderer.conditions().seed != 0);
  writemot(dir / "mot", renderer.scene(), renderer.conditions(), first, last, tracked,
           seeded ? dir / "scene.json" : fs::path());
  if (layouts.kitti) {
    writekittitracks(kittidir, renderer.scene(), renderer.conditions(), first, last, tracked);
  }
}

}  // namespace scene
