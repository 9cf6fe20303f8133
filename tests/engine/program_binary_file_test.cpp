// The program cache file without GL: what it keeps comes back, and a file cut short, damaged, made for
// another key or whose fields point past its end is refused whole, with a reason, never read out of bounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/gl/ProgramBinaryFile.h"

using namespace engine;
namespace pbf = engine::program_binary_file;

namespace {

constexpr char kKey[] = "Vendor\nRenderer\n3.2\n0123456789abcdef";
constexpr uint32_t kPrograms = 8;

std::vector<ProgramBinary> SomePrograms() {
  return {{0, 0x8740, {1, 2, 3, 4, 5}}, {3, 0x8740, std::vector<uint8_t>(300, 7)}, {7, 1, {9}}};
}

// A file laid out by hand, field by field, with a checksum that matches whatever the fields say.
struct RawFile {
  std::vector<uint8_t> bytes{'B', 'S', 'G', 'L', 'P', 'R', 'G', '1'};
  RawFile& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  RawFile& Text(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  std::vector<uint8_t> Sealed() const {
    std::vector<uint8_t> out = bytes;
    const uint64_t sum = pbf::Fnv1a(bytes);
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(sum >> (8 * i)));
    return out;
  }
};

bool Decodes(const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
  std::vector<ProgramBinary> out;
  std::string error;
  const bool ok = pbf::Decode(bytes, kKey, kPrograms, out, error);
  EXPECT_TRUE(ok || out.empty()) << "a refused file handed out programs";
  EXPECT_TRUE(ok || !error.empty()) << "a refused file gave no reason";
  if (why) *why = error;
  return ok;
}

}  // namespace

TEST(ProgramBinaryFile, WhatIsWrittenComesBack) {
  const std::vector<ProgramBinary> in = SomePrograms();
  std::vector<ProgramBinary> out;
  std::string error;
  ASSERT_TRUE(pbf::Decode(pbf::Encode(kKey, in), kKey, kPrograms, out, error)) << error;
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].program, in[i].program);
    EXPECT_EQ(out[i].format, in[i].format);
    EXPECT_EQ(out[i].data, in[i].data);
  }
}

TEST(ProgramBinaryFile, AFileCutShortAnywhereOrWithAnyByteChangedIsRefused) {
  const std::vector<uint8_t> whole = pbf::Encode(kKey, SomePrograms());
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(Decodes(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n)))) << n;
  for (size_t i = 0; i < whole.size(); ++i) {
    std::vector<uint8_t> bent = whole;
    bent[i] ^= 0x10;
    EXPECT_FALSE(Decodes(bent)) << "byte " << i;
  }
}

TEST(ProgramBinaryFile, AFileForAnotherDriverOrOtherShadersIsRefused) {
  std::string why;
  EXPECT_FALSE(Decodes(pbf::Encode("Vendor\nRenderer\n3.2\nfedcba9876543210", SomePrograms()), &why));
  EXPECT_NE(why.find("another driver"), std::string::npos) << why;
  EXPECT_FALSE(Decodes(pbf::Encode("", SomePrograms())));
}

// Fields that a checksum cannot vouch for: a file written wrongly (or on purpose) still has to be bounded.
TEST(ProgramBinaryFile, FieldsThatPointPastTheFileOrBreakItsBoundsAreRefused) {
  const std::string key = kKey;
  const auto withKey = [&key] { return RawFile().U32(uint32_t(key.size())).Text(key); };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"a key longer than the file", RawFile().U32(1u << 30).Text(key).Sealed()},
      {"a key over the bound", RawFile().U32(uint32_t(pbf::kMaxKeyBytes + 1)).Text(key).Sealed()},
      {"no program count", withKey().Sealed()},
      {"more programs than there are kinds", withKey().U32(kPrograms + 1).Sealed()},
      {"a count far beyond the entries", withKey().U32(5).U32(0).U32(1).U32(1).Text("x").Sealed()},
      {"a length past the end", withKey().U32(1).U32(0).U32(1).U32(0xFFFFFFF0u).Text("xy").Sealed()},
      {"an empty binary", withKey().U32(1).U32(0).U32(1).U32(0).Sealed()},
      {"a kind out of range", withKey().U32(1).U32(kPrograms).U32(1).U32(1).Text("x").Sealed()},
      {"a kind twice",
       withKey().U32(2).U32(2).U32(1).U32(1).Text("x").U32(2).U32(1).U32(1).Text("y").Sealed()},
      {"bytes after the last program", withKey().U32(1).U32(2).U32(1).U32(1).Text("xz").Sealed()},
      {"another magic",
       [] {
         std::vector<uint8_t> b = pbf::Encode(kKey, SomePrograms());
         b[7] = '2';
         return b;
       }()},
  };
  for (const Case& c : cases) EXPECT_FALSE(Decodes(c.bytes)) << c.what;
  // The same hand-made layout with sound fields is read: the cases fail for their field alone.
  EXPECT_TRUE(Decodes(withKey().U32(1).U32(2).U32(1).U32(1).Text("x").Sealed()));
}

TEST(ProgramBinaryFile, WritingReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("broadside_program_file_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "programs.bin").string();
  std::vector<uint8_t> bytes;
  bool missing = false;
  std::string error;
  EXPECT_FALSE(pbf::Read(path, bytes, missing, error));
  EXPECT_TRUE(missing);

  for (const std::vector<uint8_t>& contents :
       {pbf::Encode(kKey, SomePrograms()), pbf::Encode(kKey, {{{1, 2, {42}}}})}) {
    ASSERT_TRUE(pbf::WriteAtomically(path, contents, error)) << error;
    ASSERT_TRUE(pbf::Read(path, bytes, missing, error)) << error;
    EXPECT_EQ(bytes, contents);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // A folder where the file should be cannot be replaced: the write says so and leaves nothing behind.
  const std::string blocked = (dir / "blocked").string();
  fs::create_directories(fs::path(blocked) / "inside");
  EXPECT_FALSE(pbf::WriteAtomically(blocked, bytes, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(blocked + ".tmp"));
  fs::remove_all(dir);
}
