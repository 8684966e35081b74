// A small audible XM module built byte by byte: two channels, one 16-row pattern whose first row plays C-4 on
// an instrument with a looped 8-bit sine of 100 frames, at speed 6 and tempo 125 (about two seconds).
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "tools/modtool/tests/small_modules.h"

namespace sorv::app_test {

using modtool_test::Put16;
using modtool_test::Put32;
using modtool_test::PutText;
using modtool_test::WriteBytes;

inline std::vector<std::uint8_t> SineXM(const std::string& title = "sine song") {
  constexpr unsigned kRows = 16, kFrames = 100;
  std::vector<std::uint8_t> b;
  PutText(b, "Extended Module: ", 17);
  PutText(b, title, 20);
  b.push_back(0x1A);
  PutText(b, "FastTracker v2.00", 20);
  Put16(b, 0x0104);
  Put32(b, 276);
  // length, restart, channels, patterns, instruments, flags (linear), speed, tempo
  for (unsigned v : {1u, 0u, 2u, 1u, 1u, 1u, 6u, 125u}) Put16(b, v);
  b.push_back(0);
  b.resize(b.size() + 255, 0);
  std::vector<std::uint8_t> cells = {0x83, 49, 1};  // C-4, instrument 1
  for (unsigned c = 1; c < kRows * 2; ++c) cells.push_back(0x80);
  Put32(b, 9);
  b.push_back(0);
  Put16(b, kRows);
  Put16(b, static_cast<unsigned>(cells.size()));
  b.insert(b.end(), cells.begin(), cells.end());
  const std::size_t start = b.size();
  Put32(b, 263);
  PutText(b, "sine", 22);
  b.push_back(0);
  Put16(b, 1);
  Put32(b, 40);
  b.resize(start + 263, 0);
  Put32(b, kFrames);
  Put32(b, 0);
  Put32(b, kFrames);
  for (std::uint8_t v : {48, 0, 1, 128, 0, 0}) b.push_back(v);  // volume 48, forward loop, centre
  PutText(b, "sine", 22);
  std::int8_t previous = 0;
  for (unsigned i = 0; i < kFrames; ++i) {
    const auto v =
        static_cast<std::int8_t>(std::lround(100.0 * std::sin(2.0 * std::numbers::pi * i / kFrames)));
    b.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(v - previous)));
    previous = v;
  }
  return b;
}

}  // namespace sorv::app_test
