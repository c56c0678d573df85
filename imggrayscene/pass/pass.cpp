#include "pass/pass.h"

#include <string>

#include "pass/files.h"
#include "pass/formats.h"
#include "support/text.h"

namespace scene {

const std::vector<fs::path> passentries{"frames",         "raw",       "ground-truth.csv",
                                        "background.png", "masks",     "flow",
                                        "occlusion",      "instances", "mot",
                                        "kitti",          "cdnet",     "scene.json"};

namespace {

// The folders of a pass's files: those of every render, raw/ where asked for.
void makepassfolders(const fs::path& dir, bool raw) {
  for (const char* folder :
       {"frames", "masks", "flow", "occlusion", "instances", "mot/img1", "mot/gt"}) {
    makefolders(dir / folder);
  }
  if (raw) {
    makefolders(dir / "raw");
  }
}

}  // namespace

void writepass(const fs::path& dir, const Renderer& renderer, int first, int last, bool raw,
               const Layouts& layouts, const std::function<void(int done)>& afterbatch) {
  makepassfolders(dir, raw);
  const bool seeded = renderer.conditions().seed != 0;
  writemot(dir / "mot", renderer.conditions(), first, last,
           seeded ? dir / "scene.json" : fs::path());
  const fs::path kittidir = dir / "kitti";
  if (layouts.kitti) {
    for (const char* folder :
         {"image_2", "flow_occ", "flow_noc", "obj_map", "image_02/0000", "label_02"}) {
      makefolders(kittidir / folder);
    }
    writekittitracks(kittidir, renderer.conditions(), first, last);
  }
  const fs::path cdnetdir = dir / "cdnet";
  if (layouts.cdnet) {
    makefolders(cdnetdir / "input");
    makefolders(cdnetdir / "groundtruth");
    writecdnetleadin(cdnetdir, renderer, renderer.render(first), last);
  }
  writeflowkey(dir / "flow" / "key.png");
  std::vector<std::string> truthlines(static_cast<std::size_t>(last) -
                                      static_cast<std::size_t>(first) + 1);
  // Each frame's files in six tasks, so that even a batch of one large frame takes several
  // threads; and KITTI's pictures, three times the frame's bytes, in a seventh of their own.
  const int tasks = layouts.kitti ? 7 : 6;
  shootinbatches(
      renderer, first, last, tasks,
      [&](const Shot* before, const Shot& shot, int task) {
        const Rendered& rendered = shot.rendered;
        if (task == 6) {
          writekittiframe(kittidir, shot, first, last);
        } else if (task == 5 && raw) {
          writeraw(dir, shot);
        } else if (task == 0) {
          writeframe(dir, shot, first);
          if (layouts.cdnet) {
            writecdnetframe(cdnetdir, shot, first);
          }
        } else if (task == 1) {
          writemask(dir / "masks", rendered);
          writeinstances(dir / "instances", rendered);
          truthlines[static_cast<std::size_t>(rendered.frame - first)] =
              groundtruthline(rendered, renderer.conditions());
        } else if (task == 2 && before != nullptr) {
          const std::vector<Flow> field = writeflow(dir / "flow", before->rendered, rendered);
          if (layouts.kitti) {
            writekittipair(kittidir, before->rendered, rendered, field, first);
          }
        } else if (task == 2) {
          writeplate(dir / "background.png", renderer.background(rendered), rendered.size);
        } else if (task == 3 && before != nullptr) {
          writebackward(dir / "flow", before->rendered, rendered);
        } else if (task == 4 && before != nullptr) {
          writeocclusion(dir / "occlusion", before->rendered, rendered);
        }
      },
      afterbatch);
  writegroundtruth(dir / "ground-truth.csv", truthlines,
                   renderer.conditions().traffic || renderer.conditions().seed != 0);
}

}  // namespace scene
