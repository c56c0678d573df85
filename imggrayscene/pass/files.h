// Writing files. Every failure throws a Failure naming the path and the system's reason, which
// main reports in one line; no writer checks twice.
//
// A tree of files is written into a staging folder beside its destination and only then moved
// into place, entry by entry, each with one rename: a reader never sees half a file, a failure
// leaves the destination as it was, and a new tree replaces every entry of the old one that it
// owns while other files in the destination are left alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "png/png.h"
#include "readers/manifest.h"

namespace scene {

struct Failure : std::runtime_error {
  Failure(const std::filesystem::path& where, const std::string& why)
      : std::runtime_error(where.string() + ": " + why), path(where), reason(why) {}
  std::filesystem::path path;
  std::string reason;
};

// Creates a folder and those above it, where missing.
void makefolders(const std::filesystem::path& folder);

// Writes a whole file, creating its folder: its content, or its parts one after another.
void writefile(const std::filesystem::path& path, const std::string& content);
void writefile(const std::filesystem::path& path, std::initializer_list<std::string_view> parts);

// An 8-bit PNG, grey (one channel) or RGB (three), encoded at that level; `path` is the
// file it is for, named in a failure.
std::string encodepng(const std::filesystem::path& path, int w, int h, int channels,
                      const std::vector<std::uint8_t>& pixels, int level = defaultlevel);

// A camera's grey frame as PNG (see encodegreyframe); `path` is the file it is for, named in a
// failure.
std::string encodegreyframe(const std::filesystem::path& path, int w, int h,
                            const std::vector<std::uint8_t>& pixels);

// Writes an 8-bit PNG, grey (one channel) or RGB (three), encoded at the default level.
void writepng(const std::filesystem::path& path, int w, int h, int channels,
              const std::vector<std::uint8_t>& pixels);

// A PNG of 16-bit samples (grey, or RGB for 3 channels), each stored as given, most significant
// byte first as PNG has it, with no chunk that asks a reader to change them; written whole or
// not at all, at that compression level.
void writepng16(const std::filesystem::path& path, int w, int h, int channels,
                const std::vector<std::uint16_t>& samples, int level = defaultlevel);

// The quality of the JPEG pictures written (libjpeg's scale, 1 to 100): high, as the
// change-detection benchmark's videos are, so that little of the picture is lost.
constexpr int jpegquality = 95;

// Writes a grey picture as a baseline JPEG of one channel, encoded by libjpeg.
void writejpeg(const std::filesystem::path& path, int w, int h,
               const std::vector<std::uint8_t>& pixels);

// Writes a grey picture as a Windows bitmap (BMP) of 24 bits a pixel, the level in each channel.
void writebmp(const std::filesystem::path& path, int w, int h,
              const std::vector<std::uint8_t>& pixels);

// A run stopped by SIGINT, SIGTERM or SIGHUP, once catchinterrupts() is in force: thrown at the
// next stopifinterrupted(), so that what is being written is removed on the way out.
struct Interrupted {
  int signal;
};

// From now on, those signals stop the run at the next stopifinterrupted() instead of killing it.
void catchinterrupts();
void stopifinterrupted();

// A hidden folder inside `destination` to write a tree into, removed with the object whatever
// happened. The destination is created if missing, and removed again (with the folders created
// for it) unless something was moved into place. Staging folders left in the destination by a
// run that was killed (its process gone) are removed first.
class Staging {
 public:
  explicit Staging(const std::filesystem::path& destination);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Moves each entry (a file or a folder, relative to both folders) from the staging folder
  // into the destination, replacing what the destination holds under that name; an entry the
  // staging folder lacks is removed from the destination (an earlier render's, which this one
  // does not write).
  void moveintoplace(const std::vector<std::filesystem::path>& entries);

  // Whether a name in the destination is a staging folder's.
  static bool isstaging(const std::string& name);

  // The path a staged path will have in the destination, for messages.
  [[nodiscard]] std::filesystem::path destined(const std::filesystem::path& staged) const;

 private:
  void removestale() const;
  void removecreated() const;

  std::filesystem::path destination_;
  std::filesystem::path path_;
  std::vector<std::filesystem::path> created_;  // folders made for the destination, innermost first
  bool moved_ = false;
  int replacedcount_ = 0;  // entries moved aside so far, each under its own number
};

// A render leaves its manifest (readers/manifest.h) in its output folder: a later render replaces
// the files it names, and only those.

// The record and files of an earlier render's manifest in `folder`; none where there is no
// manifest. Fails where the manifest is not one.
Manifest readmanifest(const std::filesystem::path& folder);

// The manifest of the files under `root` with this record: each file's size and CRC-32 as
// writefile wrote it, or as read now where it was moved there after.
Manifest manifestwithin(const std::filesystem::path& root, std::string record);

// A file's size and CRC-32 as it is now; nothing where it cannot be read (errno says why).
std::optional<FileSum> readsum(const std::filesystem::path& path);

// How closely a render's files are checked against their manifest: every byte of each (as
// verify, and dataset before it keeps a sequence), or each file's size and every byte of those in
// `read` alone (as score, which reads those as truth and renders the rest).
struct Check {
  bool everybyte = true;
  std::vector<std::filesystem::path> read;
};

// What differs in `folder` from its manifest `contents`: one line for each file listed that is
// missing, not a file, unreadable, or of another size or checksum than written ("flow/01-02.flo:
// 1000 bytes, not the 153612 written"), in the manifest's order; none where all are as written.
std::vector<std::string> damagein(const std::filesystem::path& folder, const Manifest& contents,
                                  const Check& check = {});

// What is wrong with the render in `folder`: its manifest missing or not one, its record other
// than `record` (where given), and damagein's lines; none where it is as written.
std::vector<std::string> damageofrender(const std::filesystem::path& folder,
                                        std::string_view record = {}, const Check& check = {});

// The files under `root`, relative to it, in order.
std::vector<std::filesystem::path> fileswithin(const std::filesystem::path& root);

// Fails, naming the first entry in the way, unless `folder` holds nothing but an earlier
// render, its manifest and staging folders.
void refuseunlessrendered(const std::filesystem::path& folder);

}  // namespace scene
