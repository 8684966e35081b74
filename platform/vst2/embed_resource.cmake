# Writes OUTPUT: a C++ source holding the bytes of INPUT that registers them as resource TYPE/NAME when the
# library loads.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Made by the build from ${INPUT}.
#include <cstddef>
#include <cstdint>

#include \"plugins/framework/sys.h\"

namespace {
const std::uint8_t kData[${size} + 1] = {
${bytes}0};
struct Register {
  Register() { sys::register_resource(\"${TYPE}\", \"${NAME}\", kData, ${size}); }
} registerResource;
}  // namespace
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
