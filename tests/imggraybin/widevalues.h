// Stand-in frame tables for imggraybin_wide, a build of imggraybin whose elements use all 32
// bits, as substituted frame data could: element i of frame f is widevalue(f, i).
#pragma once

#include <cstdint>

constexpr std::uint32_t widevalue(std::uint32_t frame, std::uint32_t index) {
  // Every byte varies; the low byte alone does not tell the frame or the index.
  return (index * 2654435761U) ^ (frame * 0x9E3779B9U) ^ (index << 20);
}
