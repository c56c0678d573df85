// imggrayscene's Python module, _imggrayscene: the scene rendered into NumPy arrays, every kind
// of truth the command writes beside each frame, and the command's own scoring run in-process.
// imggrayscene/__init__.py is the interface users see; this file is what it calls.
//
// The arrays are handed over without a copy (each owns the vector it was rendered into), and the
// interpreter's lock is let go while a render or a score runs, which uses the cores the command
// would.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/score.h"
#include "pass/files.h"
#include "pass/formats.h"
#include "readers/inputs.h"
#include "readers/manifest.h"
#include "readers/record.h"
#include "render/render.h"
#include "scene/conditions.h"
#include "scene/picture.h"
#include "support/parallel.h"

namespace py = pybind11;

namespace {

// The command's usage errors, and inputs it cannot score, as Python's ValueError.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A vector's storage as a NumPy array of that shape, with no copy: the array owns the vector.
template <typename Stored, typename Element = Stored>
py::array_t<Element> handover(std::vector<Stored>&& data, const std::vector<py::ssize_t>& shape) {
  auto* owned = new std::vector<Stored>(std::move(data));
  const py::capsule release(owned, [](void* vector) {
    delete static_cast<std::vector<Stored>*>(vector);  // NOLINT(cppcoreguidelines-owning-memory)
  });
  return py::array_t<Element>(shape, reinterpret_cast<const Element*>(owned->data()), release);
}

// The threads a call asks for, in force while it lives, then those before.
class ThreadsFor {
 public:
  explicit ThreadsFor(std::optional<unsigned> count) : before_(scene::threads()) {
    if (count) {
      if (*count < 1 || *count > 256) {
        throw ArgumentError("--threads takes a number from 1 to 256, not '" +
                            std::to_string(*count) + "'");
      }
      scene::setthreads(*count);
    }
  }
  ThreadsFor(const ThreadsFor&) = delete;
  ThreadsFor& operator=(const ThreadsFor&) = delete;
  ThreadsFor(ThreadsFor&&) = delete;
  ThreadsFor& operator=(ThreadsFor&&) = delete;
  ~ThreadsFor() { scene::setthreads(before_); }

 private:
  unsigned before_;
};

// A take's options as the command takes them, each checked as the command checks it and refused
// with its message.
scene::Conditions takeconditions(std::optional<std::uint32_t> seed, int width, int height,
                                 const std::string& conditions) {
  std::string error;
  // No conditions: the default scene, as without --condition.
  auto parsed = conditions.empty() ? std::optional<scene::Conditions>(scene::Conditions{})
                                   : scene::parseconditions(conditions, error);
  if (!parsed) {
    throw ArgumentError(error);
  }
  const std::string sizetext = std::to_string(width) + "x" + std::to_string(height);
  const auto size = scene::parsesize(sizetext);
  if (!size) {
    throw ArgumentError(scene::notasize(sizetext));
  }
  parsed->size = *size;
  if (seed) {
    if (*seed == 0) {
      throw ArgumentError("--seed takes a number from 1 to 4294967295, not '0'");
    }
    parsed->seed = *seed;
  }
  if (const std::string wrong = scene::clasheswithscene(*parsed); !wrong.empty()) {
    throw ArgumentError(wrong);
  }
  return std::move(*parsed);
}

scene::Range takerange(const scene::Conditions& conditions, int first, int last) {
  const std::string text = std::to_string(first) + "-" + std::to_string(last);
  const auto range =
      scene::parserange(text, conditions.seed == 0 ? scene::passlastframe : scene::seededlastframe);
  if (!range) {
    throw ArgumentError(scene::notarange("range", text));
  }
  return *range;
}

// A scene to render frames of, any stretch at a time: the renderer and its still background
// made once, as the command makes them for a whole take.
class Take {
 public:
  Take(std::optional<std::uint32_t> seed, int first, int last, int width, int height,
       const std::string& conditions)
      : conditions_(takeconditions(seed, width, height, conditions)),
        range_(takerange(conditions_, first, last)),
        renderer_(conditions_, scene::Renderer::Output::pictures, range_.last) {}

  [[nodiscard]] int first() const { return range_.first; }
  [[nodiscard]] int last() const { return range_.last; }
  [[nodiscard]] int width() const { return conditions_.size.width; }
  [[nodiscard]] int height() const { return conditions_.size.height; }
  [[nodiscard]] std::string conditions() const { return conditions_.name(); }

  // Frames `from` to `to` of the take and their truth, and with `pairbefore` the pair from the
  // frame before `from` too: the frames, labels and instances of each frame, the motion both
  // ways and the occlusion both ways of each pair of consecutive frames.
  [[nodiscard]] py::dict shoot(int from, int to, bool pairbefore,
                               std::optional<unsigned> threads) const {
    if (from < range_.first || to > range_.last || from > to ||
        (pairbefore && from == range_.first)) {
      throw ArgumentError("frames " + std::to_string(from) + " to " + std::to_string(to) +
                          " are not of the take's " + std::to_string(range_.first) + " to " +
                          std::to_string(range_.last));
    }
    const ThreadsFor asked(threads);
    const std::size_t pixels = conditions_.size.pixelcount();
    const auto frames = static_cast<std::size_t>(to - from) + 1;
    const std::size_t pairs = pairbefore ? frames : frames - 1;
    const int start = pairbefore ? from - 1 : from;
    Shots shots{pairbefore ? from : from + 1,
                std::vector<std::uint8_t>(frames * pixels),
                std::vector<std::uint8_t>(frames * pixels),
                std::vector<std::uint16_t>(frames * pixels),
                std::vector<scene::Flow>(pairs * pixels),
                std::vector<scene::Flow>(pairs * pixels),
                std::vector<std::uint8_t>(pairs * pixels),
                std::vector<std::uint8_t>(pairs * pixels),
                {},
                std::vector<std::string>(frames),
                std::vector<std::uint16_t>(conditions_.seed != 0 ? frames * pixels : 0)};
    {
      const py::gil_scoped_release unlocked;
      scene::shootinbatches(renderer_, start, to, 4,
                            [&](const scene::Shot* before, const scene::Shot& shot, int task) {
                              keep(shots, before, shot, task, from);
                            });
    }
    const auto n = static_cast<py::ssize_t>(frames);
    const auto p = static_cast<py::ssize_t>(pairs);
    const py::ssize_t h = height();
    const py::ssize_t w = width();
    py::dict out;
    out["frames"] = handover(std::move(shots.frames), {n, h, w});
    out["labels"] = handover(std::move(shots.labels), {n, h, w});
    out["instances"] = handover(std::move(shots.instances), {n, h, w});
    out["flow"] = handover<scene::Flow, float>(std::move(shots.forward), {p, h, w, 2});
    out["flow_backward"] = handover<scene::Flow, float>(std::move(shots.backward), {p, h, w, 2});
    out["occlusion"] = handover(std::move(shots.occluded), {p, h, w});
    out["occlusion_backward"] = handover(std::move(shots.occludedback), {p, h, w});
    if (!shots.plate.empty()) {
      out["background"] = handover(std::move(shots.plate), {h, w});
    }
    if (!shots.depth.empty()) {
      out["depth"] = handover(std::move(shots.depth), {n, h, w});
    }
    out["ground_truth"] = py::bytes(
        scene::groundtruthtext(shots.truthlines, conditions_.traffic || conditions_.seed != 0));
    return out;
  }

  // The take's tracking truth as the files hold it: gt.txt, label_02/0000.txt and scene.json.
  [[nodiscard]] py::dict tracks() const {
    scene::MotSequence sequence;
    std::string kitti;
    {
      const py::gil_scoped_release unlocked;
      sequence = scene::motsequence(conditions_, range_.first, range_.last);
      kitti = scene::kittitracks(conditions_, range_.first, range_.last);
    }
    py::dict out;
    out["mot"] = py::bytes(sequence.gt);
    out["kitti"] = py::bytes(kitti);
    out["scene"] = py::bytes(sequence.scenejson);
    out["seqinfo"] = py::bytes(sequence.seqinfo);
    return out;
  }

 private:
  // What a stretch of frames is rendered into, each frame's and each pair's at its place.
  struct Shots {
    int firstpairend;  // the frame the first pair kept ends in
    std::vector<std::uint8_t> frames;
    std::vector<std::uint8_t> labels;
    std::vector<std::uint16_t> instances;
    std::vector<scene::Flow> forward;
    std::vector<scene::Flow> backward;
    std::vector<std::uint8_t> occluded;
    std::vector<std::uint8_t> occludedback;
    std::vector<std::uint8_t> plate;
    std::vector<std::string> truthlines;
    std::vector<std::uint16_t> depth;  // of a seed's street
  };

  // Copies `what`, one picture, into its place `index` in `into`.
  template <typename Value>
  static void place(std::vector<Value>& into, std::size_t index, const std::vector<Value>& what) {
    std::copy(what.begin(), what.end(),
              into.begin() + static_cast<std::ptrdiff_t>(index * what.size()));
  }

  // One task of a shot: 0 the frame, its labels and instances (and the take's plate with its
  // first frame, and of a seed's street its depth), 1 the motion from the frame before, 2 the
  // motion back to it, 3 the occlusion both ways. The frame before `from`, where rendered, gives
  // only its pair.
  void keep(Shots& shots, const scene::Shot* before, const scene::Shot& shot, int task,
            int from) const {
    const scene::Rendered& now = shot.rendered;
    const bool kept = now.frame >= from;
    const auto frame = static_cast<std::size_t>(now.frame - from);
    switch (task) {
      case 0:
        if (kept) {
          place(shots.frames, frame, shot.frame);
          place(shots.labels, frame, scene::labels(now));
          place(shots.instances, frame, scene::instances(now));
          shots.truthlines[frame] = scene::groundtruthline(now, conditions_);
          if (now.street != nullptr) {
            place(shots.depth, frame, now.street->truth().depth);
          }
          if (now.frame == range_.first) {
            shots.plate = scene::plate(renderer_.background(now));
          }
        }
        break;
      case 1:
        if (before != nullptr) {
          place(shots.forward, static_cast<std::size_t>(now.frame - shots.firstpairend),
                scene::truemotion(before->rendered, now));
        }
        break;
      case 2:
        if (before != nullptr) {
          place(shots.backward, static_cast<std::size_t>(now.frame - shots.firstpairend),
                scene::truemotion(now, before->rendered));
        }
        break;
      default:
        if (before != nullptr) {
          place(shots.occluded, static_cast<std::size_t>(now.frame - shots.firstpairend),
                scene::occlusion(before->rendered, now));
          place(shots.occludedback, static_cast<std::size_t>(now.frame - shots.firstpairend),
                scene::occlusion(now, before->rendered));
        }
        break;
    }
  }

  scene::Conditions conditions_;
  scene::Range range_;
  scene::Renderer renderer_;
};

// Makes `dir` a render of a take without its files: a manifest that records the take and names
// no file, so that the score command takes the take's truth for files put there. Checks the
// options as a take does, renders nothing.
void recordin(const std::string& dir, std::optional<std::uint32_t> seed, int first, int last,
              int width, int height, const std::string& conditions) {
  const scene::Conditions taken = takeconditions(seed, width, height, conditions);
  const scene::Range range = takerange(taken, first, last);
  scene::writefile(std::filesystem::path(dir) / scene::manifestname,
                   scene::manifest({scene::recordline({range, taken, {}}), {}, {}}));
}

// Runs the command's score with these arguments: its status, what it printed and what it said
// on standard error.
py::tuple score(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  {
    const py::gil_scoped_release unlocked;
    try {
      status = scene::score(views, out, err);
    } catch (const scene::UsageError& error) {
      throw ArgumentError(error.what);
    } catch (const scene::BadInput& error) {
      throw ArgumentError(error.what());
    }
  }
  return py::make_tuple(status, out.str(), err.str());
}

}  // namespace

PYBIND11_MODULE(_imggrayscene, module) {
  module.doc() = "imggrayscene's renderer and scorer (use the imggrayscene package)";
  py::register_exception<ArgumentError>(module, "ArgumentError", PyExc_ValueError);
  // A file that cannot be written or read, named with the system's reason: an OSError.
  py::register_exception<scene::Failure>(module, "Failure", PyExc_OSError);
  py::class_<Take>(module, "Take")
      .def(py::init<std::optional<std::uint32_t>, int, int, int, int, const std::string&>(),
           py::arg("seed"), py::arg("first"), py::arg("last"), py::arg("width"), py::arg("height"),
           py::arg("conditions"))
      .def_property_readonly("first", &Take::first)
      .def_property_readonly("last", &Take::last)
      .def_property_readonly("width", &Take::width)
      .def_property_readonly("height", &Take::height)
      .def_property_readonly("conditions", &Take::conditions)
      .def("shoot", &Take::shoot, py::arg("first"), py::arg("last"), py::arg("pairbefore"),
           py::arg("threads"))
      .def("tracks", &Take::tracks);
  module.def("recordin", &recordin, py::arg("dir"), py::arg("seed"), py::arg("first"),
             py::arg("last"), py::arg("width"), py::arg("height"), py::arg("conditions"));
  module.attr("__version__") = IMGGRAYSCENE_VERSION;
  module.def("score", &score, py::arg("arguments"));
}
