#pragma once
// Programs, banks and the QBPB bank format shared by bank files, bank resources, VST chunks and the hand-over
// of banks to the audio thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/framework/serializable.h"

namespace mppi {

#if SORV_FRAMEWORK_REVISION == 1
}  // namespace mppi
#include "plugins/filter/framework/program_slot.h"
namespace mppi {
#else
class ProgramSlot : public basic::SerializableInterface {
 public:
  static constexpr int kNameSize = 64;
  static constexpr int kHeaderSize = 12;

  ProgramSlot();
  ProgramSlot(const ProgramSlot& other) = default;
  // Copies values, extra bytes and name; the slot keeps its own tag.
  ProgramSlot& operator=(const ProgramSlot& other);

  void set_name(const char* text);
  const char* get_name() const { return name; }
  int get_extra_size() const { return static_cast<int>(extra.size()); }
  int get_nbr_values() const { return static_cast<int>(values.size()); }

  int read(const std::uint8_t* data, std::size_t size) override;
  int write(std::uint8_t* data) override;
  int get_size() override;

  std::vector<float> values;
  std::vector<std::uint8_t> extra;
  char name[kNameSize];
  std::uint32_t program_tag = 0;
};

#endif

class BankManager : public basic::SerializableInterface {
 public:
  BankManager();
  BankManager(const BankManager& other) = default;
  BankManager& operator=(const BankManager& other);

  void set_nbr_programs(int n);
  int get_nbr_programs() const { return static_cast<int>(programs.size()); }
  void set_program(int i, const ProgramSlot& program) { programs.at(static_cast<std::size_t>(i)) = program; }
  void get_program(int i, ProgramSlot& program) const { program = programs.at(static_cast<std::size_t>(i)); }
  ProgramSlot& use_program(int i) { return programs.at(static_cast<std::size_t>(i)); }
  const ProgramSlot& use_program(int i) const { return programs.at(static_cast<std::size_t>(i)); }

  int read(const std::uint8_t* data, std::size_t size) override;
  int write(std::uint8_t* data) override;
  int get_size() override;

  std::vector<ProgramSlot> programs;
};

}  // namespace mppi

namespace basic {

// Two slots for handing a bank from the editor or DSP to the audio thread without a lock. The indexes and
// flags are atomics: the writer and the reader run on different threads.
template <class T>
class LockFreeBuffer {
 public:
  LockFreeBuffer() = default;
  explicit LockFreeBuffer(const T& initial) : slots{initial, initial} {}
  virtual ~LockFreeBuffer() = default;

  // The writer side: fills the free slot, switching slots once the reader has taken the last one.
  void post(const T& value) {
    busy.store(true);
    const int w = write_index.load();
    if (read_index.load() == w && pending.load()) {
      write_index.store(1 - w);
      pending.store(false);
    }
    slots[write_index.load()] = value;
    busy.store(false);
  }
  bool has_news() const { return read_index.load(std::memory_order_relaxed) != write_index.load(); }
  // The reader side: copies the slot just written and acknowledges it. False while a writer is busy.
  bool take(T& out) {
    if (busy.load()) return false;
    const int w = write_index.load();
    out = slots[w];
    read_index.store(w);
    pending.store(true);
    return true;
  }

  T slots[2];
  std::atomic<std::int32_t> write_index{0};
  std::atomic<std::int32_t> read_index{1};
  std::atomic<bool> pending{false};
  std::atomic<bool> busy{false};
};

}  // namespace basic

namespace mppi {

enum BankError : int {
  kBankNoResource = -1,
  kBankCannotOpen = -1002,
  kBankHeaderNotWritten = -1004,
  kBankHeaderShort = -1005,
  kBankCannotSerialize = -1006,
  kBankUnreadable = -1007,
  kBankPayloadNotWritten = -1008,
  kBankPayloadShort = -1009,
  kBankNoMagic = -1010,
  kBankProgramCount = -1011,
  kBankValueCount = -1012,
};

// The serialized bank of `size` bytes into the bank; on any error the bank is unchanged. Strict: the
// program count and each program's value count must match the bank's.
int parse_bank(const std::uint8_t* data, std::size_t size, BankManager& bank, bool strict);
// A QBPB image (magic, size, bank) of `size` bytes.
int read_bank_memory(const std::uint8_t* data, std::size_t size, BankManager& bank, bool strict);
// The plug-in's own QBPB resource of that name (matched without case).
int read_bank_resource(const char* name, BankManager& bank);
int load_bank_file(const std::string& path, BankManager& bank, bool strict);
// Written to a temporary file beside the target and renamed over it, so a failed save keeps the old file.
int save_bank_file(const std::string& path, BankManager& bank);
// The QBPB image of a bank (what save_bank_file writes).
std::vector<std::uint8_t> bank_file_image(BankManager& bank);

}  // namespace mppi
