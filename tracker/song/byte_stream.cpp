/*
 * Decodes and encodes integers, names and raw blocks in memory, and moves whole files between
 * memory and disk. Consuming reads go through Take, which checks the bounds, advances the position
 * and latches failure, so the decoders only assemble bytes. The writer grows a buffer, and its
 * patch methods overwrite bytes already there. The file functions turn system errors into a text
 * with the path in front and return false.
 */
#include "tracker/song/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

namespace sorv {

namespace {

// Changes only A to Z, whatever the locale; other bytes compare as they are.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::span<const uint8_t> bytes, std::string_view magic) {
  if (bytes.size() != magic.size()) return false;
  for (size_t i = 0; i < magic.size(); ++i) {
    if (LowerAscii(static_cast<char>(bytes[i])) != LowerAscii(magic[i])) return false;
  }
  return true;
}

std::string SystemReason(int err) {
  return std::error_code(err, std::generic_category()).message();
}

}  // namespace

bool ByteReader::Take(size_t count, const uint8_t*& p) {
  p = nullptr;
  // Comparing with Remaining avoids the overflow that pos_ + count could have. With 10 bytes and
  // position 8, Take(4) sees 4 > 2, fails and stays at 8; a later Take(1) then fails too, although
  // it would fit.
  if (failed_ || count > Remaining()) {
    failed_ = true;
    return false;
  }
  p = data_.data() + pos_;
  pos_ += count;
  return true;
}

bool ByteReader::Seek(size_t position) {
  // The end itself is a valid position. Seeking does not revive a failed reader.
  if (failed_ || position > data_.size()) {
    failed_ = true;
    return false;
  }
  pos_ = position;
  return true;
}

bool ByteReader::Skip(size_t count) {
  const uint8_t* p;
  return Take(count, p);
}

uint8_t ByteReader::U8() {
  const uint8_t* p;
  return Take(1, p) ? p[0] : 0;
}

uint16_t ByteReader::U16LE() {
  const uint8_t* p;
  return Take(2, p) ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

uint16_t ByteReader::U16BE() {
  const uint8_t* p;
  return Take(2, p) ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
}

uint32_t ByteReader::U32LE() {
  const uint8_t* p;
  if (!Take(4, p)) return 0;
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
  // 24 would reach the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint32_t ByteReader::U32BE() {
  const uint8_t* p;
  if (!Take(4, p)) return 0;
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

uint64_t ByteReader::U64LE() {
  const uint8_t* p;
  if (!Take(8, p)) return 0;
  uint64_t v = 0;
  // Starts with the last byte, which seven further shifts carry to the top.
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool ByteReader::Bytes(std::span<uint8_t> out) {
  const uint8_t* p;
  if (!Take(out.size(), p)) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    return false;
  }
  std::copy_n(p, out.size(), out.begin());
  return true;
}

// The span points into the reader's data, so it is valid only as long as the caller's buffer.
std::span<const uint8_t> ByteReader::View(size_t count) {
  const uint8_t* p;
  return Take(count, p) ? std::span<const uint8_t>(p, count) : std::span<const uint8_t>();
}

std::string ByteReader::Name(size_t width) {
  std::span<const uint8_t> raw = View(width);
  // With width 8, the bytes "Lead", a zero and three more give "Lead" and move the position by 8.
  // Without a zero, all the bytes are the name.
  auto end = std::find(raw.begin(), raw.end(), uint8_t{0});
  return std::string(raw.begin(), end);
}

bool ByteReader::MagicIs(std::string_view magic) {
  const size_t before = pos_;
  std::span<const uint8_t> raw = View(magic.size());
  // The failure test matters for an empty magic, which would otherwise match the empty view of a
  // failed reader.
  return !failed_ && pos_ - before == magic.size() && EqualNoCase(raw, magic);
}

bool ByteReader::PeekMagicIs(std::string_view magic) const {
  return CanRead(magic.size()) && EqualNoCase(data_.subspan(pos_, magic.size()), magic);
}

ByteReader ByteReader::Sub(size_t count) {
  const uint8_t* p;
  if (!Take(count, p)) {
    ByteReader failed;
    failed.failed_ = true;
    return failed;
  }
  return ByteReader(std::span<const uint8_t>(p, count));
}

ByteReader ByteReader::Slice(size_t offset, size_t count) const {
  // The offset is checked first so that the subtraction cannot wrap. With 100 bytes, offset 90 and
  // count 20 fail because only 10 remain. This reader's own failure state is neither consulted nor
  // changed.
  if (offset > data_.size() || count > data_.size() - offset) {
    ByteReader failed;
    failed.failed_ = true;
    return failed;
  }
  return ByteReader(data_.subspan(offset, count));
}

void ByteWriter::U16LE(uint16_t v) {
  buf_.push_back(static_cast<uint8_t>(v));
  buf_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U16BE(uint16_t v) {
  buf_.push_back(static_cast<uint8_t>(v >> 8));
  buf_.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::U32LE(uint32_t v) {
  for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::U32BE(uint32_t v) {
  for (int i = 3; i >= 0; --i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::U64LE(uint64_t v) {
  for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::Name(std::string_view text, size_t width) {
  // For width 4, "Bass1" is stored as "Bass" and "Hi" as "Hi" with two zeros.
  const size_t n = std::min(text.size(), width);
  buf_.insert(buf_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  buf_.insert(buf_.end(), width - n, 0);
}

bool ByteWriter::PatchU8(size_t offset, uint8_t v) {
  if (!Fits(offset, 1)) return false;
  buf_[offset] = v;
  return true;
}

bool ByteWriter::PatchU16LE(size_t offset, uint16_t v) {
  // Both bytes must already exist: in a 10-byte buffer offset 8 is accepted and offset 9 refused.
  if (!Fits(offset, 2)) return false;
  buf_[offset] = static_cast<uint8_t>(v);
  buf_[offset + 1] = static_cast<uint8_t>(v >> 8);
  return true;
}

bool ByteWriter::PatchU16BE(size_t offset, uint16_t v) {
  if (!Fits(offset, 2)) return false;
  buf_[offset] = static_cast<uint8_t>(v >> 8);
  buf_[offset + 1] = static_cast<uint8_t>(v);
  return true;
}

bool ByteWriter::PatchU32LE(size_t offset, uint32_t v) {
  if (!Fits(offset, 4)) return false;
  for (size_t i = 0; i < 4; ++i) buf_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}

bool ByteWriter::PatchU32BE(size_t offset, uint32_t v) {
  if (!Fits(offset, 4)) return false;
  for (size_t i = 0; i < 4; ++i) buf_[offset + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
  return true;
}

namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error that close may give (delayed write errors on some file systems).
  int Close() {
    const int rc = ::close(fd_);
    // Keeps the destructor from closing the number again, which another open may have been given
    // by then.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = path.string() + ": " + SystemReason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    error = path.string() + ": " + SystemReason(errno);
    return false;
  }
  // Opening a folder read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) {
    error = path.string() + ": " + SystemReason(EISDIR);
    return false;
  }
  std::vector<uint8_t> data;
  // A file too large for memory is an error to report, not an exception to end the program with.
  try {
    // The reported size only sets the initial capacity; the loop reads until end of file, so a
    // file that grows or reports 0 is still read whole.
    if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
      if (n < 0) {
        // A signal interrupted the read before any data arrived; try again.
        if (errno == EINTR) continue;
        error = path.string() + ": " + SystemReason(errno);
        return false;
      }
      if (n == 0) break;
      data.insert(data.end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc&) {
    error = path.string() + ": " + SystemReason(ENOMEM);
    return false;
  } catch (const std::length_error&) {
    error = path.string() + ": " + SystemReason(EFBIG);
    return false;
  }
  // Handed over only on success, so every failure leaves `out` empty.
  out = std::move(data);
  return true;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> data,
                        std::string& error) {
  // Shared by all calls and atomic, so threads saving at once get different temporary names; the
  // process id separates processes.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const std::string base = path.filename().string();
  // A path ending in a slash has no file name and can only mean a folder.
  if (base.empty()) {
    error = path.string() + ": " + SystemReason(EISDIR);
    return false;
  }

  // An existing target keeps its permissions; a new one gets the usual 0666 less the umask (open applies it).
  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = path.string() + ": " + SystemReason(EISDIR);
      return false;
    }
    // Keeps the permission bits and drops the file type.
    mode = st.st_mode & 07777;
    keep_mode = true;
  }

  std::filesystem::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = folder / ("." + base + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++));
    // O_EXCL refuses a name already in use; only that error leads to another attempt with the next
    // counter value.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    error = path.string() + ": " + SystemReason(errno);
    return false;
  }
  FileDescriptor fd(raw);
  // The error code arrives by value, so unlink cannot overwrite it through errno.
  auto fail = [&](int err) {
    error = path.string() + ": " + SystemReason(err);
    ::unlink(temp.c_str());
    return false;
  };
  // The umask may have removed bits when open created the file, so the old permissions are set
  // explicitly.
  if (keep_mode && ::fchmod(fd.get(), mode) != 0) return fail(errno);

  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A write may accept only part: if 60 of 100 bytes are taken, the next round offers the
    // remaining 40.
    done += static_cast<size_t>(n);
  }
  // Flushing and closing come before the rename, so an error reported late still leaves the old
  // target in place.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.Close() != 0) return fail(errno);
  // Both names are in the same folder, so the rename replaces the target in one step.
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace sorv
