// The generator's outputs, one writer per format. Each takes the rendered take and the folder
// to write into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"
#include "scene/solid.h"

namespace scene {

namespace fs = std::filesystem;

// The frame tables compiled into imggraybin: src/imggrayNN.cpp.
void writetables(const fs::path& srcdir, const Take& take);

// The contact sheet: the frames in a row, and under them the differences between them.
void writesheet(const fs::path& path, const Take& take);

// A strip that shows a condition: the take's first frame, its labels, and the motion from it to
// the second frame in colour, side by side.
void writeconditionstrip(const fs::path& path, const Take& take);

// A strip that shows the layouts of a take of at least three frames: CDnet's lead-in (the road
// alone under the first frame's light and from its camera), the second frame, KITTI's flow_noc
// of the second and third frames as its valid flag (white valid, black invalid) and KITTI's
// obj_map of the second frame (black background, grey a vehicle, white its outline).
void writelayoutstrip(const fs::path& path, const Renderer& renderer, const Take& take);

// A picture of one frame at two sizes side by side: `small` enlarged to the height of `large`
// pixel by pixel, and `large` as it is.
void writesizes(const fs::path& path, const Shot& small, const Shot& large);

// Writes one frame into the pass's folder `dir`: frames/imggrayNN.png, the same picture as the
// tracking sequence's mot/img1/KKKKKK.png (K its place in the take, from 1).
void writeframe(const fs::path& dir, const Shot& shot, int first);

// Writes one frame into the pass's raw/ in imggraybin's two encodings and under its names:
// imggrayNN_uint.bin, one 32-bit little-endian word per pixel, and imggrayNN_uchar.bin, one byte
// per pixel (named imggray24_char.bin and imggray25_char.bin for frames 24 and 25, as imggraybin
// names them).
void writeraw(const fs::path& dir, const Shot& shot);

// A frame's lines of ground-truth.csv: the car's centre where the camera sees it and the box of
// pixels it touches; with the van, each line ends in the vehicle's id (1 the car, 2 the van), and
// the van has a line where it is in view, its box that of the pixels of it in view. And the file,
// its header (with `ids`, ending in id) over the lines of each frame in turn.
std::string groundtruthline(const Rendered& rendered, const Conditions& conditions);
void writegroundtruth(const fs::path& path, const std::vector<std::string>& lines, bool ids);
std::string groundtruthtext(const std::vector<std::string>& lines, bool ids);

// flow/NN-MM.flo and .png: the true motion from frame NN to frame MM, which it returns.
std::vector<Flow> writeflow(const fs::path& flowdir, const Rendered& from, const Rendered& to);

// flow/MM-NN.flo and .png, the true motion from a frame back to the one before.
void writebackward(const fs::path& flowdir, const Rendered& first, const Rendered& second);

// occlusion/NN-MM.png and occlusion/MM-NN.png, the pixels of each frame of a pair whose points
// the other does not show.
void writeocclusion(const fs::path& occlusiondir, const Rendered& first, const Rendered& second);

// flow/key.png: the colours of the motion pictures.
void writeflowkey(const fs::path& path);

// masks/gtNNNNNN.png: a frame's change-detection labels.
void writemask(const fs::path& masksdir, const Rendered& rendered);

// instances/NNNNNN.png: the frame's instance labels (see instances()), 16-bit grey.
void writeinstances(const fs::path& instancesdir, const Rendered& rendered);

// depth/NNNNNN.png: a seed's street's frame's depth map as KITTI's depth maps are (16-bit grey,
// metres x 256 at each pixel's centre, 0 where nothing is: the sky).
void writedepth(const fs::path& depthdir, const Rendered& rendered);

// background.png: the plate of the background the take's frames are built on.
void writeplate(const fs::path& path, const Image& background, const PictureSize& size);

// What the tracking truth holds of one frame of a take, worked out as the frame is written: its
// lines of MOT's gt.txt and of KITTI's label_02 (`place` its place in the take, from 0), and the
// ids of the objects in its picture.
struct TrackedFrame {
  std::string mot;
  std::string kitti;
  std::vector<int> inpicture;
};
TrackedFrame trackedframe(std::size_t place, const std::vector<ObjectExtent>& objects,
                          const PictureSize& size);
// Of each frame of a take, first to last, in parallel (from truthobjects).
std::vector<TrackedFrame> trackedframes(const Scene& scene, const Conditions& conditions, int first,
                                        int last);

// mot/seqinfo.ini and mot/gt/gt.txt: the take of frames first to last (each frame's part in
// `frames`) as a multi-object-tracking sequence (its pictures are written frame by frame, by
// writeframe); and of a seed's scene, `scenejson`: what the seed drew of the objects in the
// picture in those frames.
void writemot(const fs::path& motdir, const Scene& scene, const Conditions& conditions, int first,
              int last, const std::vector<TrackedFrame>& frames, const fs::path& scenejson);
// What writemot writes, as text: seqinfo.ini, gt.txt, and of a seed's scene scene.json (empty
// for the pass).
struct MotSequence {
  std::string seqinfo;
  std::string gt;
  std::string scenejson;
};
MotSequence motsequence(const Scene& scene, const Conditions& conditions, int first, int last,
                        const std::vector<TrackedFrame>& frames);
// The same, the scene drawn and its frames' tracking truth worked out here.
MotSequence motsequence(const Conditions& conditions, int first, int last);

// kitti/, the take in KITTI's layouts. Of each frame: image_02/0000/KKKKKK.png, the tracking
// sequence's picture (K its place in the take, from 0), and the flow benchmark's image_2/ pictures
// of the pairs it is in (PPPPPP_10.png, the first frame of pair P, the pair from frame first + P;
// PPPPPP_11.png, its second). All RGB, as KITTI's colour camera gives them, the grey level in
// each channel.
void writekittiframe(const fs::path& kittidir, const Shot& shot, int first, int last);

// Of each pair: flow_occ/ and flow_noc/PPPPPP_10.png, its motion in KITTI's 16-bit encoding over
// the known pixels and over those not occluded in the second frame; obj_map/PPPPPP_10.png, 8-bit:
// 0 on the background, the object's id where it covers the pixel wholly (past 254, round again
// from 1), kittibandobject on its outline.
constexpr std::uint8_t kittibandobject = 255;
// `field` is the true motion from `from` to `to`, as writeflow returns it.
void writekittipair(const fs::path& kittidir, const Rendered& from, const Rendered& to,
                    const std::vector<Flow>& field, int first);

// KITTI's flow encoding: three 16-bit samples a pixel, u and v as 2^15 + 64 x the motion (rounded
// to the nearest 1/64 px) and 1 where the motion is valid; all three 0 where it is unknown, or
// occluded where `occluded` is given (non-empty).
std::vector<std::uint16_t> kittiflow(const std::vector<Flow>& field, const Gray8& occluded);

// label_02/0000.txt, the tracks as KITTI tracking's labels, and evaluate_tracking.seqmap.training,
// the sequence map TrackEval's Kitti2DBox reads; of a seed's street, calib/0000.txt, its camera
// as KITTI tracking's calibration files state it.
void writekittitracks(const fs::path& kittidir, const Scene& scene, const Conditions& conditions,
                      int first, int last, const std::vector<TrackedFrame>& frames);
// label_02/0000.txt as text.
std::string kittitracks(const Conditions& conditions, int first, int last);
// One line of KITTI tracking's labels: frame, track id, type, truncation and occlusion levels,
// alpha, the 2D box, the 3D dimensions, location and rotation_y, each number as KITTI's files
// write it (%.6f). An object without a pose (seen by no 3D camera) has KITTI's values for none,
// written as whole numbers as in its files: alpha -10, dimensions -1, location -1000,
// rotation_y -10.
std::string kittilabelline(std::size_t frame, int id, std::string_view type,
                           const KittiLabel& label, const std::optional<KittiPose>& pose);

// cdnet/, the take as a video of the change-detection benchmark (CDnet). It opens with
// cdnetleadin frames of the road alone, then the take's frames, frame `frame` of a take from
// `first` being CDnet's frame cdnetindex(frame, first) (see readers/record.h).

// Of each frame: input/inNNNNNN.jpg, the frame as JPEG, and groundtruth/gtNNNNNN.png, its labels
// (as masks/ holds them, CDnet's values).
void writecdnetframe(const fs::path& cdnetdir, const Shot& shot, int first);

// The lead-in: the road under the light and from the camera of the take's first frame, each
// frame with its own sensor noise, its labels all 85 (outside the region of interest); and
// ROI.bmp, ROI.jpg (the whole picture is of interest) and temporalROI.txt (the take's frames).
void writecdnetleadin(const fs::path& cdnetdir, const Renderer& renderer, const Rendered& first,
                      int last);

}  // namespace scene
