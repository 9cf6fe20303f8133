// The file of linked GL program binaries kept in the save folder, without GL: its layout, the checks a file
// must pass before any of it is used, and the atomic write. A file names what it was made for (the driver's
// vendor, renderer and version and a hash of the shader sources); one made for anything else, cut short or
// damaged is refused whole with the reason, and the programs are then compiled from source.
//
// Layout, little-endian: the 8-byte magic; the key's length (u32) and bytes; the program count (u32); per
// program its kind, binary format and length (u32 each) and bytes; a 64-bit FNV-1a of everything before it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ProgramBinary {
  uint32_t program = 0;  // a ProgramKind
  uint32_t format = 0;   // the driver's binary format
  std::vector<uint8_t> data;
};

namespace program_binary_file {

// Bounds a file must keep whatever its fields say.
inline constexpr size_t kMaxKeyBytes = 4096;
inline constexpr uint32_t kMaxPrograms = 64;
inline constexpr size_t kMaxFileBytes = size_t(64) << 20;

uint64_t Fnv1a(std::span<const uint8_t> bytes, uint64_t hash = 14695981039346656037ull);
inline uint64_t Fnv1a(std::string_view text, uint64_t hash = 14695981039346656037ull) {
  return Fnv1a({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, hash);
}

std::vector<uint8_t> Encode(std::string_view key, std::span<const ProgramBinary> programs);
// The programs of a whole, undamaged file made for `key`; false with the reason in `error` otherwise.
// `programCount` bounds the kinds; no kind may come twice.
bool Decode(std::span<const uint8_t> bytes, std::string_view key, uint32_t programCount,
            std::vector<ProgramBinary>& out, std::string& error);

// The file's bytes; false with the reason when it cannot be read or is larger than kMaxFileBytes.
// `missing` tells a file that is not there (no cache yet) from one that cannot be read.
bool Read(const std::string& path, std::vector<uint8_t>& bytes, bool& missing, std::string& error);
// Writes a temporary file beside `path` and renames it over `path`, so a reader sees the old file or the
// new one, never half of one.
bool WriteAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace program_binary_file
}  // namespace engine
