/*
 * Turns programs and banks into big-endian bytes and back, for files, resources and plain memory.
 * The three readers check the magic and pass the payload through parse_bank to BankManager::read,
 * which hands one fixed-stride record at a time to ProgramSlot::read. Each bank is parsed into a
 * temporary and moved into place at the end, so failed input leaves the old one whole. For
 * writing, a caller asks get_size, allocates that much and then calls write, with no change to the
 * bank in between. The slot methods here are compiled only when SORV_FRAMEWORK_REVISION is not 1.
 */
#include "plugins/framework/bank.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "plugins/framework/byte_order.h"
#include "plugins/framework/sys.h"

namespace mppi {

#if SORV_FRAMEWORK_REVISION != 1
ProgramSlot::ProgramSlot() {
  std::memset(name, 0, sizeof name);
  set_name("Default");
}

ProgramSlot& ProgramSlot::operator=(const ProgramSlot& other) {
  if (this != &other) {
    values = other.values;
    extra = other.extra;
    std::memcpy(name, other.name, sizeof name);
  }
  return *this;
}

// A null text gives an empty name, and a long one is cut to 63 bytes so that the last byte stays
// zero. The old name is wiped first, so text must not point into this slot's own name.
void ProgramSlot::set_name(const char* text) {
  std::memset(name, 0, sizeof name);
  if (text) std::memcpy(name, text, strnlen(text, kNameSize - 1));
}

// The checks all come before the first assignment, so a refused record leaves the slot as it was.
// Offset and value count are signed 16-bit fields, and negative ones are refused.
int ProgramSlot::read(const std::uint8_t* data, std::size_t size) {
  if (!data || size < kHeaderSize) return -1;
  const std::uint32_t tag = be::get32(data);
  const auto offset = static_cast<std::int16_t>(be::get16(data + 4));
  const auto n = static_cast<std::int16_t>(be::get16(data + 6));
  const std::uint32_t m = be::get32(data + 8);
  if (offset < 0 || n < 0 || (m & 0x80000000u)) return -1;
  const std::size_t valuesAt = kHeaderSize + static_cast<std::size_t>(offset);
  const std::size_t extraAt = valuesAt + 4 * static_cast<std::size_t>(n);
  // With offset 64 and 8 values, valuesAt is 76 and extraAt is 108. Testing extraAt against size
  // first keeps the subtraction from wrapping below zero.
  if (extraAt > size || m > size - extraAt) return -1;

  program_tag = tag;
  char text[kNameSize] = {};
  // The name ends at its first zero byte, at 63 characters or at the end of the record, whichever
  // comes first.
  const std::size_t nameRoom = std::min<std::size_t>(kNameSize - 1, size - kHeaderSize);
  for (std::size_t i = 0; i < nameRoom && data[kHeaderSize + i]; ++i) text[i] = static_cast<char>(data[kHeaderSize + i]);
  set_name(text);
  values.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = be::getFloat(data + valuesAt + 4 * i);
  extra.assign(data + extraAt, data + extraAt + m);
  return 0;
}

// The caller provides get_size() bytes. Name bytes after the terminator are not written, so the
// buffer should arrive zero-filled, as bank_file_image and save_bank_file pass it.
int ProgramSlot::write(std::uint8_t* data) {
  be::put32(data, program_tag);
  be::put16(data + 4, kNameSize);
  be::put16(data + 6, static_cast<std::uint16_t>(values.size()));
  be::put32(data + 8, static_cast<std::uint32_t>(extra.size()));
  const std::size_t length = strnlen(name, kNameSize - 1);
  std::memcpy(data + kHeaderSize, name, length);
  data[kHeaderSize + length] = 0;
  std::uint8_t* p = data + kHeaderSize + kNameSize;
  for (float v : values) {
    be::putFloat(p, v);
    p += 4;
  }
  if (!extra.empty()) std::memcpy(p, extra.data(), extra.size());
  return 0;
}

// Must agree with write byte for byte: 8 values without extra bytes give 12 + 64 + 32 = 108.
int ProgramSlot::get_size() {
  return kHeaderSize + kNameSize + 4 * static_cast<int>(values.size()) + static_cast<int>(extra.size());
}

#endif

BankManager::BankManager() : programs(1) {}

BankManager& BankManager::operator=(const BankManager& other) {
  if (this == &other) return *this;
  const std::size_t common = std::min(programs.size(), other.programs.size());
  for (std::size_t i = 0; i < common; ++i) programs[i] = other.programs[i];
  programs.resize(common);
  // Appended slots are copy-constructed and so bring the other bank's tags, unlike the common
  // slots assigned above. Going from 3 programs to 5, the last two carry the source's tags.
  for (std::size_t i = common; i < other.programs.size(); ++i) programs.push_back(other.programs[i]);
  return *this;
}

void BankManager::set_nbr_programs(int n) { programs.resize(static_cast<std::size_t>(std::max(n, 0))); }

int BankManager::read(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 8) return -1;
  const std::uint32_t count = be::get32(data);
  const std::uint32_t stride = be::get32(data + 4);
  if (count & 0x80000000u) return -1;
  // The product is taken in 64 bits so a huge count cannot wrap past the test, and the minimum
  // stride bounds the allocation below by the input size. Eight records of 108 bytes need 864
  // after the 8-byte header. A count of 0 is accepted whatever the stride and gives an empty bank.
  if (count > 0 && (stride < ProgramSlot::kHeaderSize || stride > size - 8 ||
                    static_cast<std::uint64_t>(count) * stride > size - 8))
    return -1;
  std::vector<ProgramSlot> read(count);
  for (std::uint32_t i = 0; i < count; ++i)
    if (read[i].read(data + 8 + static_cast<std::size_t>(i) * stride, stride) != 0) return -1;
  programs = std::move(read);
  return 0;
}

// An empty bank has no first program to take the stride from and is refused, although get_size
// reports 8 for it. A failure can come after earlier records were already written, so the buffer
// is then to be discarded.
int BankManager::write(std::uint8_t* data) {
  if (programs.empty()) return -1;
  const int stride = programs[0].get_size();
  be::put32(data, static_cast<std::uint32_t>(programs.size()));
  be::put32(data + 4, static_cast<std::uint32_t>(stride));
  for (std::size_t i = 0; i < programs.size(); ++i) {
    // Every program is written at the first one's stride; one that would not fit is a bank that cannot
    // be serialized rather than an overrun.
    if (programs[i].get_size() != stride) return -1;
    programs[i].write(data + 8 + i * static_cast<std::size_t>(stride));
  }
  return 0;
}

int BankManager::get_size() {
  if (programs.empty()) return 8;
  return 8 + static_cast<int>(programs.size()) * programs[0].get_size();
}

int parse_bank(const std::uint8_t* data, std::size_t size, BankManager& bank, bool strict) {
  BankManager read;
  if (read.read(data, size) != 0) return kBankUnreadable;
  // A strict read compares with the bank's present shape, so the caller must have set that up
  // beforehand.
  if (strict) {
    if (read.get_nbr_programs() != bank.get_nbr_programs()) return kBankProgramCount;
    for (int i = 0; i < read.get_nbr_programs(); ++i)
      if (read.use_program(i).get_nbr_values() != bank.use_program(i).get_nbr_values()) return kBankValueCount;
  }
  // The read programs replace the bank's whole, tags included: a bank assignment would keep the old tags
  // of the slots it assigns into, and a bank read back from a file must be the bank that was written.
  bank.programs = std::move(read.programs);
  return 0;
}

// The payload is taken to run to the end of the memory given; the size field in bytes 4 to 7 is
// not consulted.
int read_bank_memory(const std::uint8_t* data, std::size_t size, BankManager& bank, bool strict) {
  if (!data || size < 4 || std::memcmp(data, "QBPB", 4) != 0) return kBankNoMagic;
  if (size < 8) return kBankUnreadable;
  return parse_bank(data + 8, size - 8, bank, strict);
}

int read_bank_resource(const char* name, BankManager& bank) {
  std::size_t size = 0;
  const std::uint8_t* data = sys::get_resource("QBPB", name, &size);
  if (!data) return kBankNoResource;
  // Not strict, so the resource may change the number of programs and values.
  return read_bank_memory(data, size, bank, false);
}

int load_bank_file(const std::string& path, BankManager& bank, bool strict) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kBankCannotOpen;
  std::uint8_t header[8];
  if (!in.read(reinterpret_cast<char*>(header), 8)) return kBankHeaderShort;
  if (std::memcmp(header, "QBPB", 4) != 0) return kBankPayloadShort;
  const std::uint32_t size = be::get32(header + 4);
  // Read what is there, at most the size announced, so a bogus size costs no more than the file.
  std::vector<std::uint8_t> payload;
  char buffer[65536];
  while (payload.size() < size && in) {
    // A short read sets the stream's fail state, which ends the loop, but gcount still tells how
    // many bytes arrived and those are kept. Bytes beyond the announced size are left unread.
    in.read(buffer, static_cast<std::streamsize>(std::min<std::size_t>(sizeof buffer, size - payload.size())));
    payload.insert(payload.end(), buffer, buffer + in.gcount());
  }
  if (payload.size() < size) return kBankPayloadShort;
  return parse_bank(payload.data(), payload.size(), bank, strict);
}

std::vector<std::uint8_t> bank_file_image(BankManager& bank) {
  const int size = bank.get_size();
  std::vector<std::uint8_t> image(8 + static_cast<std::size_t>(size), 0);
  std::memcpy(image.data(), "QBPB", 4);
  be::put32(image.data() + 4, static_cast<std::uint32_t>(size));
  // An empty vector means the bank could not be serialized.
  if (bank.write(image.data() + 8) != 0) return {};
  return image;
}

int save_bank_file(const std::string& path, BankManager& bank) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return kBankCannotOpen;
  // Closes before removing, since Windows does not normally delete a file that is still open.
  auto failed = [&](int code) {
    std::fclose(f);
    std::remove(temporary.c_str());
    return code;
  };
  const int size = bank.get_size();
  std::uint8_t header[8];
  std::memcpy(header, "QBPB", 4);
  be::put32(header + 4, static_cast<std::uint32_t>(size));
  if (std::fwrite(header, 1, 8, f) != 8) return failed(kBankHeaderNotWritten);
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(size), 0);
  if (bank.write(payload.data()) != 0) return failed(kBankCannotSerialize);
  // Buffered output may meet a full disk only when flushed, so the flush counts as part of the
  // write.
  if (std::fwrite(payload.data(), 1, payload.size(), f) != payload.size() || std::fflush(f) != 0)
    return failed(kBankPayloadNotWritten);
  // The stream is gone after fclose even when it reports an error, so failed, which would close it
  // again, cannot be used from here on.
  if (std::fclose(f) != 0) {
    std::remove(temporary.c_str());
    return kBankPayloadNotWritten;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    return kBankCannotOpen;
  }
  return 0;
}

}  // namespace mppi
