#include "pass/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <libdeflate.h>

#include "png/jpeg.h"
#include "readers/manifest.h"
#include "readers/record.h"

namespace scene {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failwitherrno(const fs::path& path) { throw Failure(path, std::strerror(errno)); }

volatile std::sig_atomic_t interruptedby = 0;

extern "C" void oninterrupt(int signal) { interruptedby = signal; }

constexpr std::string_view stagingprefix = ".imggrayscene-staging-";

// A large file's pages go to the disk as soon as it is written, while the next are made: left to
// the kernel, a render's gigabytes would wait in memory until long after it ends (or until
// whoever needs them on the disk syncs), and then take as long again to write. Only started here,
// not waited for; smaller files are left to the kernel.
constexpr std::size_t largefile = std::size_t{1} << 20U;

void startwriteback(int descriptor) {
#ifdef SYNC_FILE_RANGE_WRITE
  (void)sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)descriptor;
#endif
}

// Files of megabytes (a large picture's frames, words and motion fields) go to the disk
// directly (O_DIRECT), by way of a buffer of the thread's own, instead of being copied into the
// kernel's cache first: copying into pages it must take afresh cost more than the rest of a
// large render's writing, and a render's gigabytes would push out of the cache what its user
// had there. The blocks are whole and aligned as direct writes need; the last part of a block is
// written the usual way.
constexpr std::size_t directfile = std::size_t{4} << 20U;
constexpr std::size_t directblock = 4096;
constexpr std::size_t directbuffer = std::size_t{4} << 20U;

// Writes `count` bytes; false, with errno, where the system wrote fewer.
bool writeall(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t wrote = ::write(descriptor, bytes, count);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      errno = wrote == 0 ? EIO : errno;
      return false;
    }
    bytes += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Closes a descriptor when it goes, unless closed and checked before.
struct Closing {
  int descriptor;
  explicit Closing(int open) : descriptor(open) {}
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;
  ~Closing() {
    if (descriptor >= 0) {
      (void)::close(descriptor);
    }
  }
  // Closes it now; false, with errno, where the system reports a failure of the file's writes.
  bool close() { return ::close(std::exchange(descriptor, -1)) == 0; }
};

// What went wrong writing a file directly: where the file system takes no direct writes at all
// (tmpfs), nothing, and the file is written the usual way.
enum class Direct { written, refused };

Direct writedirect(const fs::path& path, std::initializer_list<std::string_view> parts) {
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return Direct::refused;  // the usual open says why, if it fails too
  }
  Closing closing{descriptor};
  thread_local const std::unique_ptr<char[], void (*)(char*)> buffer(  // NOLINT(*-c-arrays)
      static_cast<char*>(std::aligned_alloc(directblock, directbuffer)),
      [](char* bytes) { std::free(bytes); });  // NOLINT(cppcoreguidelines-no-malloc)
  if (!buffer) {
    return Direct::refused;
  }
  std::size_t held = 0;
  bool first = true;
  const auto flush = [&](std::size_t count) {
    if (!writeall(descriptor, buffer.get(), count)) {
      if (first && errno == EINVAL) {
        return false;  // blocks of another alignment: refused before anything was written
      }
      failwitherrno(path);
    }
    first = false;
    return true;
  };
  for (const std::string_view part : parts) {
    for (std::size_t at = 0; at < part.size();) {
      const std::size_t taken = std::min(directbuffer - held, part.size() - at);
      std::memcpy(buffer.get() + held, part.data() + at, taken);
      held += taken;
      at += taken;
      if (held == directbuffer) {
        if (!flush(held)) {
          return Direct::refused;
        }
        held = 0;
      }
    }
  }
  const std::size_t whole = held / directblock * directblock;
  if (!flush(whole)) {
    return Direct::refused;
  }
  // The rest, less than a block, through the cache.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (held > whole && (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_DIRECT) != 0 ||
                       !writeall(descriptor, buffer.get() + whole, held - whole))) {
    failwitherrno(path);
  }
  if (!closing.close()) {
    failwitherrno(path);
  }
  return Direct::written;
}

}  // namespace

void makefolders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    throw Failure(folder, error.message());
  }
}

void catchinterrupts() {
  struct sigaction action {};
  action.sa_handler = oninterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    (void)sigaction(signal, &action, nullptr);
  }
}

void stopifinterrupted() {
  if (interruptedby != 0) {
    throw Interrupted{interruptedby};
  }
}

void writefile(const fs::path& path, const std::string& content) {
  writefile(path, {std::string_view(content)});
}

namespace {

// The size and CRC-32 of every file written in this process, by its path as written, until a
// manifest takes them: a render's manifest records each file as it was written, without reading
// it back. Files are written on many threads at once.
struct Tally {
  std::mutex lock;
  std::unordered_map<std::string, FileSum> sums;
};

Tally& tally() {
  static Tally written;
  return written;
}

FileSum sumof(std::initializer_list<std::string_view> parts) {
  FileSum sum;
  for (const std::string_view part : parts) {
    sum.crc = libdeflate_crc32(sum.crc, part.data(), part.size());
    sum.size += part.size();
  }
  return sum;
}

void tallied(const fs::path& path, const FileSum& sum) {
  Tally& written = tally();
  const std::lock_guard hold(written.lock);
  written.sums[path.string()] = sum;
}

}  // namespace

void writefile(const fs::path& path, std::initializer_list<std::string_view> parts) {
  stopifinterrupted();
  makefolders(path.parent_path());
  const FileSum sum = sumof(parts);
  const std::size_t size = sum.size;
  if (size >= directfile && writedirect(path, parts) == Direct::written) {
    tallied(path, sum);
    return;
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    failwitherrno(path);
  }
  bool written = true;
  for (const std::string_view part : parts) {
    written = written && std::fwrite(part.data(), 1, part.size(), out) == part.size();
  }
  written = written && std::fflush(out) == 0;
  const int writeerror = errno;
  if (written && size >= largefile) {
    startwriteback(fileno(out));
  }
  if (std::fclose(out) != 0 || !written) {
    errno = written ? errno : writeerror;
    failwitherrno(path);
  }
  tallied(path, sum);
}

namespace {

// What `encode` makes of a picture, a fault told as a failure of the file it is for.
template <typename Encode>
std::string encodedfor(const fs::path& path, Encode encode) {
  try {
    return encode();
  } catch (const PngError& error) {
    throw Failure(path, error.what());
  }
}

}  // namespace

std::string encodepng(const fs::path& path, int w, int h, int channels,
                      const std::vector<std::uint8_t>& pixels, int level) {
  return encodedfor(path, [&] { return encodepng(w, h, channels, pixels, level); });
}

std::string encodegreyframe(const fs::path& path, int w, int h,
                            const std::vector<std::uint8_t>& pixels) {
  return encodedfor(path, [&] { return encodegreyframe(w, h, pixels); });
}

void writepng16(const fs::path& path, int w, int h, int channels,
                const std::vector<std::uint16_t>& samples, int level) {
  writefile(path, encodedfor(path, [&] { return encodepng16(w, h, channels, samples, level); }));
}

void writepng(const fs::path& path, int w, int h, int channels,
              const std::vector<std::uint8_t>& pixels) {
  writefile(path, encodepng(path, w, h, channels, pixels));
}

void writejpeg(const fs::path& path, int w, int h, const std::vector<std::uint8_t>& pixels) {
  std::string bytes;
  try {
    bytes = encodejpeg(w, h, pixels, jpegquality);
  } catch (const JpegError& fault) {
    throw Failure(path, fault.what());
  }
  writefile(path, bytes);
}

void writebmp(const fs::path& path, int w, int h, const std::vector<std::uint8_t>& pixels) {
  // BITMAPFILEHEADER and BITMAPINFOHEADER, then 24-bit rows, bottom row first, each padded to a
  // multiple of 4 bytes; all numbers little-endian.
  const auto rowbytes = static_cast<std::uint32_t>((3 * w + 3) / 4 * 4);
  const std::uint32_t headers = 14 + 40;
  const std::uint32_t imagebytes = rowbytes * static_cast<std::uint32_t>(h);
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int count) {
    for (int k = 0; k < count; ++k) {
      bytes.push_back(static_cast<char>((value >> (8U * static_cast<unsigned>(k))) & 0xFFU));
    }
  };
  bytes += "BM";
  put(headers + imagebytes, 4);
  put(0, 4);  // reserved
  put(headers, 4);
  put(40, 4);  // the info header's size
  put(static_cast<std::uint32_t>(w), 4);
  put(static_cast<std::uint32_t>(h), 4);
  put(1, 2);   // planes
  put(24, 2);  // bits per pixel
  put(0, 4);   // no compression
  put(imagebytes, 4);
  put(2835, 4);  // 72 dots per inch, as pixels per metre
  put(2835, 4);
  put(0, 4);  // no palette
  put(0, 4);
  for (int row = h - 1; row >= 0; --row) {
    const std::size_t start = bytes.size();
    for (int column = 0; column < w; ++column) {
      const auto level =
          static_cast<char>(pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(column)]);
      bytes.append(3, level);
    }
    bytes.resize(start + rowbytes, '\0');
  }
  writefile(path, bytes);
}

Staging::Staging(const fs::path& destination) : destination_(destination) {
  // The folders that the destination needs and that are not there yet, innermost first.
  std::error_code error;
  for (fs::path missing = destination;
       !missing.empty() && fs::symlink_status(missing, error).type() == fs::file_type::not_found;
       missing = missing.parent_path()) {
    created_.push_back(missing);
    if (missing == missing.parent_path()) {
      break;
    }
  }
  makefolders(destination);
  removestale();
  std::string pattern =
      (destination / (std::string(stagingprefix) + std::to_string(getpid()) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    const int reason = errno;
    removecreated();
    errno = reason;
    failwitherrno(destination);
  }
  path_ = pattern;
}

Staging::~Staging() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  if (!moved_) {
    removecreated();
  }
}

bool Staging::isstaging(const std::string& name) { return name.starts_with(stagingprefix); }

// Staging folders of runs whose process is gone: a render that was killed.
void Staging::removestale() const {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(destination_, error)) {
    const std::string name = entry.path().filename().string();
    if (!isstaging(name)) {
      continue;
    }
    const std::string rest = name.substr(stagingprefix.size());
    const auto dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash ||
        dash > 9) {
      continue;
    }
    const auto pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    if (kill(pid, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
    }
  }
}

void Staging::removecreated() const {
  for (const fs::path& folder : created_) {
    std::error_code ignored;
    fs::remove(folder, ignored);  // only while empty
  }
}

void Staging::moveintoplace(const std::vector<fs::path>& entries) {
  moved_ = true;
  // What is replaced goes into the staging folder first, and goes with it.
  const fs::path replaced = path_ / ".replaced";
  makefolders(replaced);
  for (const fs::path& entry : entries) {
    const fs::path target = destination_ / entry;
    makefolders(target.parent_path());
    std::error_code error;
    const fs::path old = replaced / std::to_string(replacedcount_++);
    const bool replacing = fs::exists(fs::symlink_status(target));
    if (replacing) {
      fs::rename(target, old, error);
      if (error) {
        throw Failure(target, error.message());
      }
    }
    if (!fs::exists(fs::symlink_status(path_ / entry))) {
      continue;  // gone with the staging folder, if it was there
    }
    fs::rename(path_ / entry, target, error);
    if (error) {
      if (replacing) {
        std::error_code ignored;  // put the old entry back, where that still can be done
        fs::rename(old, target, ignored);
      }
      throw Failure(target, error.message());
    }
  }
}

Manifest readmanifest(const fs::path& folder) {
  const fs::path path = folder / manifestname;
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) {
    return {};
  }
  std::string text;
  if (fs::is_regular_file(status)) {
    // Up to one byte past the limit, a chunk at a time: no more is held than the file has.
    std::ifstream in(path, std::ios::binary);
    std::array<char, std::size_t{1} << 16U> chunk{};
    while (in && text.size() <= manifestlimit) {
      in.read(chunk.data(), chunk.size());
      text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  try {
    return parsemanifest(text);
  } catch (const BadManifest& bad) {
    throw Failure(path, std::string(bad.what()) + ": remove it, or render into another folder");
  }
}

std::optional<FileSum> readsum(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return std::nullopt;
  }
  constexpr std::size_t chunk = std::size_t{1} << 20U;
  thread_local std::vector<char> buffer(chunk);
  FileSum sum;
  ssize_t got = 0;
  while ((got = ::read(descriptor, buffer.data(), buffer.size())) != 0) {
    if (got < 0 && errno != EINTR) {
      break;
    }
    if (got > 0) {
      sum.crc = libdeflate_crc32(sum.crc, buffer.data(), static_cast<std::size_t>(got));
      sum.size += static_cast<std::uint64_t>(got);
    }
  }
  const int readerror = errno;
  (void)::close(descriptor);
  if (got < 0) {
    errno = readerror;
    return std::nullopt;
  }
  return sum;
}

Manifest manifestwithin(const fs::path& root, std::string record) {
  Manifest contents{std::move(record), fileswithin(root), {}};
  Tally& written = tally();
  for (const fs::path& file : contents.files) {
    const fs::path path = root / file;
    std::optional<FileSum> sum;
    {
      const std::lock_guard hold(written.lock);
      if (const auto found = written.sums.find(path.string()); found != written.sums.end()) {
        sum = found->second;
      }
    }
    if (!sum) {
      sum = readsum(path);  // moved here after it was written
    }
    if (!sum) {
      failwitherrno(path);
    }
    contents.sums[file] = *sum;
  }
  // Whatever was written under the root is in the manifest now, or was moved away.
  const std::string prefix = (root / "").string();
  const std::lock_guard hold(written.lock);
  std::erase_if(written.sums, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  return contents;
}

std::vector<std::string> damagein(const fs::path& folder, const Manifest& contents,
                                  const Check& check) {
  std::vector<std::string> damage;
  // Each file's path, built in one string: a render lists thousands.
  std::string path = (folder / "").native();
  const std::size_t base = path.size();
  for (const fs::path& file : contents.files) {
    path.resize(base);
    path += file.native();
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      damage.push_back(file.string() + ": " + (errno == ENOENT ? "missing" : std::strerror(errno)));
      continue;
    }
    if (!S_ISREG(status.st_mode)) {
      damage.push_back(file.string() + ": not a file");
      continue;
    }
    const auto written = contents.sums.find(file);
    const bool everybyte = check.everybyte || std::find(check.read.begin(), check.read.end(),
                                                        file) != check.read.end();
    const std::optional<FileSum> sum =
        everybyte ? readsum(path)
                  : FileSum{static_cast<std::uint64_t>(status.st_size),
                            written != contents.sums.end() ? written->second.crc : 0};
    if (!sum) {
      damage.push_back(file.string() + ": " + std::strerror(errno));
      continue;
    }
    if (written == contents.sums.end()) {
      continue;  // an earlier version's manifest: there, and readable
    }
    if (sum->size != written->second.size) {
      damage.push_back(file.string() + ": " + std::to_string(sum->size) + " bytes, not the " +
                       std::to_string(written->second.size) + " written");
    } else if (sum->crc != written->second.crc) {
      damage.push_back(file.string() + ": its bytes differ from those written (CRC-32)");
    }
  }
  return damage;
}

std::vector<std::string> damageofrender(const fs::path& folder, std::string_view record,
                                        const Check& check) {
  std::error_code error;
  if (!fs::is_regular_file(folder / manifestname, error)) {
    return {manifestname.string() + ": missing"};
  }
  Manifest contents;
  try {
    contents = readmanifest(folder);
  } catch (const Failure& failure) {
    return {manifestname.string() + ": " + failure.reason};
  }
  std::vector<std::string> damage;
  // A record of an earlier imggrayscene that says the same in fewer words is the same record.
  if (!record.empty() && currentrecordline(contents.record) != record) {
    damage.push_back(manifestname.string() + ": records '" + contents.record + "', not '" +
                     std::string(record) + "'");
  }
  const std::vector<std::string> files = damagein(folder, contents, check);
  damage.insert(damage.end(), files.begin(), files.end());
  return damage;
}

std::vector<fs::path> fileswithin(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_directory(error)) {
      files.push_back(entry->path().lexically_relative(root));
    }
  }
  if (error) {
    throw Failure(root, error.message());
  }
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

// The first entry below `folder`, in name order, that is neither a file the manifest names nor
// a folder that holds one; relative to `folder`.
std::optional<fs::path> firstinway(const fs::path& folder, const std::set<fs::path>& files,
                                   const std::set<fs::path>& folders) {
  std::optional<fs::path> first;
  std::error_code error;
  fs::recursive_directory_iterator entry(folder, error);
  for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
    const fs::path relative = entry->path().lexically_relative(folder);
    const std::string name = relative.string();
    if (entry.depth() == 0 && (relative == manifestname || Staging::isstaging(name))) {
      entry.disable_recursion_pending();
      continue;
    }
    const bool isfolder = fs::is_directory(entry->symlink_status(error));
    if (isfolder && folders.contains(relative)) {
      continue;  // its entries are looked at in turn
    }
    entry.disable_recursion_pending();
    // The smallest path, element by element, is the first in name order.
    if ((isfolder || !files.contains(relative)) && (!first || relative < *first)) {
      first = relative;
    }
  }
  if (error) {
    throw Failure(folder, error.message());
  }
  return first;
}

}  // namespace

void refuseunlessrendered(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return;  // missing: the render creates it; not a folder: the render fails on it
  }
  std::set<fs::path> files;
  std::set<fs::path> folders;
  for (const fs::path& file : readmanifest(folder).files) {
    files.insert(file);
    for (fs::path up = file.parent_path(); !up.empty(); up = up.parent_path()) {
      folders.insert(up);
    }
  }
  if (const auto inway = firstinway(folder, files, folders)) {
    throw Failure(folder / *inway,
                  "in the way: not written by an earlier render; render into a new or empty "
                  "folder, or move it away");
  }
}

fs::path Staging::destined(const fs::path& staged) const {
  return destination_ / staged.lexically_relative(path_);
}

}  // namespace scene
