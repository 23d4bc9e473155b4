// Memory handles, icon families and icon references; the family written as
// an .icns file and read back by libicns' icns2png.
#include <IconServices/Icons.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ToolRunner.h"
#include "tests/platform/CoreGraphics/GraphicsTesting.h"
#include "tests/support/TempFolder.h"

namespace {

using vdk_test::GraphicsTest;

// The handle gets exactly the size of the vector. The copy is left out when there is nothing to
// copy or the allocation failed, and a failed allocation comes back as null. The caller disposes
// of the handle.
Handle HandleWith(const std::vector<uint8_t>& bytes) {
  Handle handle = NewHandle(static_cast<Size>(bytes.size()));
  if (handle && !bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  return handle;
}

// Takes a copy, so the result stays valid after the handle is resized or disposed of. The handle
// must not be null, since it is dereferenced before its size is asked for.
std::vector<uint8_t> BytesOf(Handle handle) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(*handle);
  return std::vector<uint8_t>(bytes, bytes + GetHandleSize(handle));
}

// Most significant byte first, the order of the family's headers whatever the machine's own order
// is: 26 gives 00 00 00 1A.
std::vector<uint8_t> Big32(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value)};
}

TEST(HandleTest, SizesAndContents) {
  Handle clear = NewHandleClear(100);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(clear), 100);
  for (Size i = 0; i < 100; ++i) EXPECT_EQ((*clear)[i], 0);
  std::memcpy(*clear, "abc", 3);
  // Growing may move the block, so the bytes are reached through `*clear` again afterwards and
  // never through a pointer kept from before.
  SetHandleSize(clear, 100000);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(clear), 100000);
  EXPECT_EQ(std::memcmp(*clear, "abc", 3), 0);
  // A refused size must leave the block as it was, which is why the size below is still 100000.
  SetHandleSize(clear, -1);
  EXPECT_EQ(MemError(), paramErr);
  EXPECT_EQ(GetHandleSize(clear), 100000);
  DisposeHandle(clear);

  // Zero is a valid size and gives a real handle; only the negative size further down gives null
  // and paramErr.
  Handle empty = NewHandle(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GetHandleSize(empty), 0);
  DisposeHandle(empty);
  EXPECT_EQ(NewHandle(-1), nullptr);
  EXPECT_EQ(MemError(), paramErr);
  EXPECT_EQ(GetHandleSize(nullptr), 0);
  DisposeHandle(nullptr);
}

class IconFamilyTest : public GraphicsTest {};

TEST_F(IconFamilyTest, ElementsAreAddedAndReplaced) {
  auto family = reinterpret_cast<IconFamilyHandle>(NewHandle(0));
  Handle first = HandleWith({1, 2, 3});
  Handle second = HandleWith({9});
  // The family starts as a handle of no bytes, so the first call has to write the family header
  // too. This element has three data bytes and shrinks to one when it is replaced, which also
  // moves the mask after it.
  EXPECT_EQ(SetIconFamilyData(family, kSmall32BitData, first), noErr);
  EXPECT_EQ(SetIconFamilyData(family, kSmall8BitMask, second), noErr);
  EXPECT_EQ(SetIconFamilyData(family, kSmall32BitData, second), noErr);  // replaced where it stands

  std::vector<uint8_t> expected = Big32(kIconFamilyType);
  // Lengths count their own headers: an element is 4 bytes of type, 4 of length and 1 of data, so
  // 9, and the family is its 8-byte header and two such elements, 8 + 9 + 9 = 26. The replaced
  // element still comes first.
  for (auto part : {Big32(8 + 9 + 9), Big32(kSmall32BitData), Big32(9), std::vector<uint8_t>{9},
                    Big32(kSmall8BitMask), Big32(9), std::vector<uint8_t>{9}}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(BytesOf(reinterpret_cast<Handle>(family)), expected);

  Handle out = NewHandle(0);
  EXPECT_EQ(GetIconFamilyData(family, kSmall8BitMask, out), noErr);
  EXPECT_EQ(BytesOf(out), std::vector<uint8_t>{9});
  EXPECT_EQ(GetIconFamilyData(family, 0x69633038 /* 'ic08' */, out), noSuchIconErr);
  EXPECT_EQ(SetIconFamilyData(nullptr, kSmall8BitMask, out), paramErr);

  // Read into the family's own handle, which shrinks (and may move) on the way.
  auto familyHandle = reinterpret_cast<Handle>(family);
  EXPECT_EQ(GetIconFamilyData(family, kSmall32BitData, familyHandle), noErr);
  // The handle now holds the bare element data and is no longer a family, so it is disposed of
  // below as a plain handle.
  EXPECT_EQ(BytesOf(familyHandle), std::vector<uint8_t>{9});
  for (Handle handle : {first, second, out, familyHandle}) DisposeHandle(handle);
}

TEST_F(IconFamilyTest, MalformedFamiliesAreRefused) {
  auto bytesWith = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  // Each row breaks one rule of the layout. In the fourth, for example, the family is 16 bytes
  // long and its element starts at 8, so an element length of 9 would end at 17, one byte past the
  // end. The last row is too short even for the family header.
  const std::vector<std::vector<uint8_t>> malformed = {
      bytesWith({Big32(0x69636E74), Big32(8)}),                               // not 'icns'
      bytesWith({Big32(kIconFamilyType), Big32(9)}),                          // length is not the size
      bytesWith({Big32(kIconFamilyType), Big32(12), Big32(kSmall8BitMask)}),  // element header cut short
      bytesWith({Big32(kIconFamilyType), Big32(16), Big32(kSmall8BitMask), Big32(9)}),  // element overruns
      bytesWith({Big32(kIconFamilyType), Big32(16), Big32(kSmall8BitMask), Big32(4)}),  // element shorter than its header
      {0x69, 0x63},
  };
  Handle data = HandleWith({1});
  for (const auto& bytes : malformed) {
    // The address only serves as a value that is not null; it is never used as an icon.
    IconRef icon = reinterpret_cast<IconRef>(&data);  // must be cleared
    EXPECT_EQ(GetIconRefFromIconFamilyPtr(reinterpret_cast<const IconFamilyResource*>(bytes.data()),
                                          static_cast<Size>(bytes.size()), &icon),
              paramErr);
    EXPECT_EQ(icon, nullptr);
    Handle family = HandleWith(bytes);
    // The same bytes must be refused on the way in as well. `data` is a good handle, so paramErr
    // can only come from the family.
    EXPECT_EQ(SetIconFamilyData(reinterpret_cast<IconFamilyHandle>(family), kSmall8BitMask, data), paramErr);
    DisposeHandle(family);
  }
  DisposeHandle(data);
}

TEST_F(IconFamilyTest, IconRefGivesBackTheFamilyAsAnIcnsFile) {
  // 16 x 16: top half red, bottom half blue; the left half opaque, the right
  // half half-transparent.
  Handle colour = NewHandleClear(1024);
  // One byte of mask for each pixel, 16 * 16 = 256, against four bytes of colour, 1024.
  Handle mask = NewHandleClear(256);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Byte 0 of each pixel stays zero, byte 1 is red and byte 3 is blue. Pixel (0, 8) starts at
      // (8 * 16 + 0) * 4 = 512, so its blue is byte 515.
      auto* pixel = reinterpret_cast<uint8_t*>(*colour) + (y * 16 + x) * 4;
      pixel[y < 8 ? 1 : 3] = 0xFF;
      (*mask)[y * 16 + x] = static_cast<char>(x < 8 ? 0xFF : 0x80);
    }
  }
  auto family = reinterpret_cast<IconFamilyHandle>(NewHandle(0));
  ASSERT_EQ(SetIconFamilyData(family, kSmall32BitData, colour), noErr);
  ASSERT_EQ(SetIconFamilyData(family, kSmall8BitMask, mask), noErr);
  IconRef icon = nullptr;
  ASSERT_EQ(GetIconRefFromIconFamilyPtr(*family, GetHandleSize(reinterpret_cast<Handle>(family)), &icon), noErr);
  ASSERT_NE(icon, nullptr);

  IconFamilyHandle copy = nullptr;
  EXPECT_EQ(IconRefToIconFamily(icon, 0x00000800, &copy), paramErr);
  ASSERT_EQ(IconRefToIconFamily(icon, kSelectorAllAvailableData, &copy), noErr);
  const std::vector<uint8_t> icns = BytesOf(reinterpret_cast<Handle>(copy));
  // Compared byte for byte: the reference must give back the elements in the same order and with
  // the same lengths as they went in.
  EXPECT_EQ(icns, BytesOf(reinterpret_cast<Handle>(family)));
  EXPECT_EQ(ReleaseIconRef(icon), noErr);
  for (Handle handle : {colour, mask, reinterpret_cast<Handle>(family), reinterpret_cast<Handle>(copy)}) {
    DisposeHandle(handle);
  }

  const std::filesystem::path folder = vdk_test::PictureFolder() / "handmade";
  // Removes what an earlier run left, so that the picture read below can only come from this run's
  // file.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  vdk_test::WriteFile(folder / "icon.icns", std::string(icns.begin(), icns.end()));
  ASSERT_EQ(RunTool({"icns2png", "-x", "-o", folder.string(),
                     (folder / "icon.icns").string()}),
            0);
  const vdk_test::Picture picture = vdk_test::ReadPicture(folder / "icon_16x16x32.png");
  ASSERT_EQ(picture.width, 16u);
  ASSERT_EQ(picture.height, 16u);
  EXPECT_EQ(picture.at(0, 0), 0xFFFF0000u);
  // Colour comes multiplied by alpha: full red under a mask of 0x80 reads as alpha 0x80 and red
  // 0x80, not 0xFF.
  EXPECT_EQ(picture.at(15, 0), 0x80800000u);
  EXPECT_EQ(picture.at(0, 15), 0xFF0000FFu);
  EXPECT_EQ(picture.at(15, 15), 0x80000080u);
}

}  // namespace
