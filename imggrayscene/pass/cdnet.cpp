// The take in the layout of a video of the change-detection benchmark (changedetection.net,
// CDnet 2012 and 2014), as its comparator reads one: input/inNNNNNN.jpg, groundtruth/gtNNNNNN.png,
// ROI.bmp, ROI.jpg and temporalROI.txt, the frames numbered from 1. The video opens with frames
// of the road alone, before the temporal region of interest, for background models to learn
// from, as CDnet's videos do; the take's frames follow.
#include <string>

#include "pass/files.h"
#include "pass/formats.h"
#include "readers/record.h"
#include "support/parallel.h"
#include "support/text.h"

namespace scene {

namespace {

// CDnet's label of what lies outside its region of interest: every pixel of a frame before the
// temporal one.
constexpr std::uint8_t outsideroi = 85;
// Its label of the spatial region of interest in ROI.bmp and ROI.jpg: white within, black out.
constexpr std::uint8_t withinroi = 255;

std::string inputname(int index) { return "in" + zeropadded(index, 6) + ".jpg"; }
std::string groundtruthname(int index) { return "gt" + zeropadded(index, 6) + ".png"; }

}  // namespace

void writecdnetframe(const fs::path& cdnetdir, const Shot& shot, int first) {
  const int index = cdnetindex(shot.rendered.frame, first);
  const PictureSize& size = shot.rendered.size;
  writejpeg(cdnetdir / "input" / inputname(index), size.width, size.height, shot.frame);
  writepng(cdnetdir / "groundtruth" / groundtruthname(index), size.width, size.height, 1,
           labels(shot.rendered));
}

void writecdnetleadin(const fs::path& cdnetdir, const Renderer& renderer, const Rendered& first,
                      int last) {
  const PictureSize& size = first.size;
  const fs::path groundtruthdir = cdnetdir / "groundtruth";
  const std::string outside = encodepng(groundtruthdir / groundtruthname(1), size.width,
                                        size.height, 1, Gray8(size.pixelcount(), outsideroi));
  // Lead-in frame k takes the sensor noise of frame k - lead-in of the pass: 0 and below, so
  // never a frame of the pass's own.
  const Rendered road = renderer.road(first);
  parallelloop(cdnetleadin, [&](std::size_t k) {
    const int index = static_cast<int>(k) + 1;
    writejpeg(cdnetdir / "input" / inputname(index), size.width, size.height,
              renderer.expose(road, index - cdnetleadin));
    writefile(groundtruthdir / groundtruthname(index), outside);
    stopifinterrupted();
  });
  const Gray8 roi(size.pixelcount(), withinroi);
  writebmp(cdnetdir / "ROI.bmp", size.width, size.height, roi);
  writejpeg(cdnetdir / "ROI.jpg", size.width, size.height, roi);
  // The frames scored: the take's, first and last.
  std::string temporal = std::to_string(cdnetindex(first.frame, first.frame));
  temporal += ' ';
  temporal += std::to_string(cdnetindex(last, first.frame));
  temporal += '\n';
  writefile(cdnetdir / "temporalROI.txt", temporal);
}

}  // namespace scene
