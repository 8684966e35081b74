// Bounds-checked reading and writing of file bytes. Every file format of the program reads through
// ByteReader and writes through ByteWriter, so that no reader can step past the end of its data.
//
// Reading:
//   std::vector<uint8_t> file;
//   std::string error;
//   if (!ReadWholeFile(path, file, error)) return Fail(error);
//   ByteReader in(file);
//   if (!in.MagicIs("EXTM")) return false;        // magics compare without letter case
//   uint16_t version = in.U16LE();
//   std::string name = in.Name(20);               // fixed-width, zero-padded
//   ByteReader chunk = in.Sub(in.U32LE());        // length-limited chunk; `in` moves past it
//   uint32_t tag = chunk.U32BE();
//   if (in.Failed() || chunk.Failed()) return false;  // one check covers the whole sequence
//
// A read that does not fit returns 0 (or an empty text), leaves the position where it was and latches
// Failed(); once failed, every later read fails too, so a sequence can be checked once at its end. The
// Read*(T&) forms return the success of that one read as well.
//
// Writing:
//   ByteWriter out;
//   out.Bytes("FORM");
//   size_t at = out.Position();
//   out.U32BE(0);                                  // chunk length, patched when known
//   ...
//   out.PatchU32BE(at, static_cast<uint32_t>(out.Position() - at - 4));
//   if (!WriteFileReplacing(path, out.Data(), error)) return Fail(error);
//
// WriteFileReplacing writes a temporary file in the target's folder and renames it over the target, so a
// failed save leaves the old file as it was.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sorv {

// Packed file records are copied byte for byte; the stored formats are little-endian.
static_assert(std::endian::native == std::endian::little, "file records assume a little-endian host");

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  size_t Size() const { return data_.size(); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }
  bool Failed() const { return failed_; }
  bool Ok() const { return !failed_; }
  // True when n more bytes can be read (and nothing has failed yet).
  bool CanRead(size_t n) const { return !failed_ && n <= Remaining(); }
  // Marks the reader failed, e.g. when a value read through it is out of range.
  void Fail() { failed_ = true; }

  // Moves to an absolute position (at most Size()); fails beyond the end.
  bool Seek(size_t position);
  bool Skip(size_t count);

  uint8_t U8();
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16LE();
  uint16_t U16BE();
  int16_t I16LE() { return static_cast<int16_t>(U16LE()); }
  int16_t I16BE() { return static_cast<int16_t>(U16BE()); }
  uint32_t U32LE();
  uint32_t U32BE();
  int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
  int32_t I32BE() { return static_cast<int32_t>(U32BE()); }
  uint64_t U64LE();
  float F32LE() { return std::bit_cast<float>(U32LE()); }
  float F32BE() { return std::bit_cast<float>(U32BE()); }
  double F64LE() { return std::bit_cast<double>(U64LE()); }

  bool ReadU8(uint8_t& v) { return Into(v, U8()); }
  bool ReadU16LE(uint16_t& v) { return Into(v, U16LE()); }
  bool ReadU16BE(uint16_t& v) { return Into(v, U16BE()); }
  bool ReadU32LE(uint32_t& v) { return Into(v, U32LE()); }
  bool ReadU32BE(uint32_t& v) { return Into(v, U32BE()); }

  // Copies out.size() bytes; on failure `out` is zero-filled.
  bool Bytes(std::span<uint8_t> out);
  // The next count bytes without copying (empty span and failure when they do not fit).
  std::span<const uint8_t> View(size_t count);
  // A fixed-width name: width bytes are consumed, the text ends at the first zero byte.
  std::string Name(size_t width);
  // Reads magic.size() bytes and compares them with the magic, ignoring letter case. A mismatch does not
  // latch a failure (it is an answer, not an error), but the bytes are consumed.
  bool MagicIs(std::string_view magic);
  // Compares without consuming anything.
  bool PeekMagicIs(std::string_view magic) const;

  // A packed record read byte for byte (the host is little-endian, as the files are).
  template <typename T>
  bool Record(T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::span<const uint8_t> src = View(sizeof(T));
    if (src.size() != sizeof(T)) {
      out = T{};
      return false;
    }
    std::memcpy(&out, src.data(), sizeof(T));
    return true;
  }

  // The next count bytes as a reader of their own; this reader moves past them. When they do not fit, both
  // readers are failed and the sub-reader is empty.
  ByteReader Sub(size_t count);
  // A reader over [offset, offset + count) of the whole data, without moving this one; failed and empty
  // when the range does not fit.
  ByteReader Slice(size_t offset, size_t count) const;
  // The bytes not yet read.
  std::span<const uint8_t> Rest() const { return data_.subspan(pos_); }
  std::span<const uint8_t> Data() const { return data_; }

 private:
  template <typename T, typename U>
  bool Into(T& dst, U value) {
    dst = static_cast<T>(value);
    return !failed_;
  }
  bool Take(size_t count, const uint8_t*& p);

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool failed_ = false;
};

class ByteWriter {
 public:
  size_t Position() const { return buf_.size(); }
  const std::vector<uint8_t>& Data() const { return buf_; }
  std::vector<uint8_t> Take() { return std::move(buf_); }
  void Reserve(size_t n) { buf_.reserve(n); }

  void U8(uint8_t v) { buf_.push_back(v); }
  void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
  void U16LE(uint16_t v);
  void U16BE(uint16_t v);
  void I16LE(int16_t v) { U16LE(static_cast<uint16_t>(v)); }
  void I16BE(int16_t v) { U16BE(static_cast<uint16_t>(v)); }
  void U32LE(uint32_t v);
  void U32BE(uint32_t v);
  void I32LE(int32_t v) { U32LE(static_cast<uint32_t>(v)); }
  void I32BE(int32_t v) { U32BE(static_cast<uint32_t>(v)); }
  void U64LE(uint64_t v);
  void F32LE(float v) { U32LE(std::bit_cast<uint32_t>(v)); }
  void F32BE(float v) { U32BE(std::bit_cast<uint32_t>(v)); }
  void F64LE(double v) { U64LE(std::bit_cast<uint64_t>(v)); }

  void Bytes(std::span<const uint8_t> bytes) { buf_.insert(buf_.end(), bytes.begin(), bytes.end()); }
  // The characters of the text, no terminator (magics, chunk identifiers).
  void Bytes(std::string_view text) { buf_.insert(buf_.end(), text.begin(), text.end()); }
  void Zeros(size_t count) { buf_.insert(buf_.end(), count, 0); }
  // Exactly width bytes: the text cut to width, zero-padded. A name that fills the field has no zero.
  void Name(std::string_view text, size_t width);

  template <typename T>
  void Record(const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    buf_.insert(buf_.end(), p, p + sizeof(T));
  }

  // Overwrites a value written earlier (chunk lengths); false, and nothing written, when the value does not
  // lie inside what has been written.
  bool PatchU8(size_t offset, uint8_t v);
  bool PatchU16LE(size_t offset, uint16_t v);
  bool PatchU16BE(size_t offset, uint16_t v);
  bool PatchU32LE(size_t offset, uint32_t v);
  bool PatchU32BE(size_t offset, uint32_t v);

 private:
  bool Fits(size_t offset, size_t count) const {
    return offset <= buf_.size() && count <= buf_.size() - offset;
  }
  std::vector<uint8_t> buf_;
};

// Reads the whole file into `out`. On failure `out` is empty and `error` holds the system's reason.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string& error);

// Writes `data` to a temporary file in the target's folder, flushes it and renames it over the target. The
// target keeps its permissions when it exists. On failure the temporary file is removed, the old target is
// untouched and `error` holds the reason.
bool WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> data, std::string& error);

}  // namespace sorv
