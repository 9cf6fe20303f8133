/*
 * Turns linked program binaries into one block of bytes and back, and moves such blocks between
 * memory and disk. Encode lays out the fields and closes them with a checksum. Decode checks the
 * magic, the checksum, the key and the count before the programs, so the error names the first
 * thing that failed. Read and WriteAtomically know nothing of the layout: bytes that Read returns
 * still have to pass Decode.
 */
#include "engine/render/gl/ProgramBinaryFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine::program_binary_file {
namespace {

constexpr char kMagic[8] = {'B', 'S', 'G', 'L', 'P', 'R', 'G', '1'};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Shifting fixes the byte order whatever the host's is: 0x0102 goes out as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Reads forward through the bytes, refusing any read past their end.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  // `at` never passes the end, so this cannot wrap. The reads compare a length with what is left
  // instead of adding it to `at`, where a huge length could overflow.
  size_t left() const { return bytes.size() - at; }
  bool U32(uint32_t& v) {
    if (left() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
    at += 4;
    return true;
  }
  bool Bytes(size_t n, std::span<const uint8_t>& out) {
    if (left() < n) return false;
    out = bytes.subspan(at, n);
    at += n;
    return true;
  }
};

}  // namespace

uint64_t Fnv1a(std::span<const uint8_t> bytes, uint64_t hash) {
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::vector<uint8_t> Encode(std::string_view key, std::span<const ProgramBinary> programs) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutU32(out, uint32_t(key.size()));
  out.insert(out.end(), key.begin(), key.end());
  PutU32(out, uint32_t(programs.size()));
  for (const ProgramBinary& p : programs) {
    PutU32(out, p.program);
    PutU32(out, p.format);
    PutU32(out, uint32_t(p.data.size()));
    out.insert(out.end(), p.data.begin(), p.data.end());
  }
  // The sum is computed before PutU64 appends to `out`, so it covers exactly the bytes Decode sums
  // again.
  PutU64(out, Fnv1a(out));
  return out;
}

bool Decode(std::span<const uint8_t> bytes, std::string_view key, uint32_t programCount,
            std::vector<ProgramBinary>& out, std::string& error) {
  out.clear();
  // The magic and the checksum take 16 bytes; with fewer, the subtraction below would wrap.
  if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a program cache of this game";
    return false;
  }
  const std::span<const uint8_t> body = bytes.first(bytes.size() - 8);
  uint64_t stored = 0;
  for (int i = 0; i < 8; ++i) stored |= uint64_t(bytes[body.size() + size_t(i)]) << (8 * i);
  if (Fnv1a(body) != stored) {
    error = "cut short or damaged (its checksum does not match)";
    return false;
  }
  Reader r{body, sizeof kMagic};
  uint32_t keyBytes = 0, count = 0;
  std::span<const uint8_t> fileKey;
  if (!r.U32(keyBytes) || keyBytes > kMaxKeyBytes || !r.Bytes(keyBytes, fileKey)) {
    error = "its key is malformed";
    return false;
  }
  if (std::string_view(reinterpret_cast<const char*>(fileKey.data()), fileKey.size()) != key) {
    error = "made by another driver or for other shaders";
    return false;
  }
  if (!r.U32(count) || count > kMaxPrograms || count > programCount) {
    error = "it holds an impossible number of programs";
    return false;
  }
  // One bit per program kind. The range test below comes before the shift, and its cap of
  // kMaxPrograms (64) keeps the shift inside the word.
  uint64_t seen = 0;
  for (uint32_t i = 0; i < count; ++i) {
    ProgramBinary p;
    uint32_t length = 0;
    std::span<const uint8_t> data;
    if (!r.U32(p.program) || !r.U32(p.format) || !r.U32(length) || !r.Bytes(length, data) ||
        p.program >= std::min(programCount, kMaxPrograms) || length == 0 || ((seen >> p.program) & 1u)) {
      error = "program " + std::to_string(i + 1) + " of " + std::to_string(count) + " is malformed";
      out.clear();
      return false;
    }
    seen |= uint64_t(1) << p.program;
    p.data.assign(data.begin(), data.end());
    out.push_back(std::move(p));
  }
  if (r.left() != 0) {
    error = "it has bytes after its last program";
    out.clear();
    return false;
  }
  return true;
}

bool Read(const std::string& path, std::vector<uint8_t>& bytes, bool& missing, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An error while looking is not "missing": it falls through to file_size, which reports the
  // reason.
  missing = !fs::exists(path, ec) && !ec;
  if (missing) return false;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    error = "cannot be read (" + ec.message() + ")";
    return false;
  }
  // Tested before the resize, so an oversized file costs no memory.
  if (size > kMaxFileBytes) {
    error = "larger than any program cache (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.resize(size_t(size));
  // A file that shrank since it was measured gives a short read and fails here. An empty one
  // passes, and Decode refuses it.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    error = "cannot be read";
    return false;
  }
  return true;
}

bool WriteAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  namespace fs = std::filesystem;
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) ||
        !out.flush()) {
      error = "cannot write '" + temp + "'";
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  // The block above has closed the stream by now, so the whole file is handed over before it takes
  // the final name.
  fs::rename(temp, path, ec);
  if (ec) {
    // The message is built first because the removal below overwrites `ec`.
    error = "cannot rename '" + temp + "' to '" + path + "': " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace engine::program_binary_file
