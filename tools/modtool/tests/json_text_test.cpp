// The JSON string writer shared by `info` and `devices`.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/modtool/module_info.h"

namespace sorv::modtool {
namespace {

TEST(JsonTextTest, QuotesAndEscapesOnlyWhatJsonRequires) {
  struct Case {
    std::string_view text;
    std::string_view json;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain name", "\"plain name\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir", "\"C:\\\\dir\""},
      {std::string_view("a\nb\0c\x1f", 6), "\"a\\u000ab\\u0000c\\u001f\""},
      {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},  // UTF-8 and DEL pass through unchanged
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendJsonText(out, c.text);
    EXPECT_EQ(out, "x" + std::string(c.json)) << c.json;
  }
}

}  // namespace
}  // namespace sorv::modtool
