#pragma once
// Objects that write themselves into one big-endian byte layout (programs, banks, chunk serializers).
#include <cstddef>
#include <cstdint>

namespace basic {

class SerializableInterface {
 public:
  virtual ~SerializableInterface() = default;
  // Reads `size` bytes; 0 on success. A reader never looks past `size`, whatever the counts inside claim.
  virtual int read(const std::uint8_t* data, std::size_t size) = 0;
  // Writes get_size() bytes into data; 0 on success.
  virtual int write(std::uint8_t* data) = 0;
  virtual int get_size() = 0;
};

}  // namespace basic
