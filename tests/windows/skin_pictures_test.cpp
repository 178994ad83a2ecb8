#include "windows/skin_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/jpeg_decoder.h"
#include "tests/backends/pe/pe_builder.h"

namespace varnel::tests {

using windows::LoadSkinPicture;
namespace {

using base::Bitmap;
using platform::ResourceModule;

Bitmap Marked() { return Bitmap{1, 1, {0x12345678}}; }

bool IsMarked(const Bitmap& b) {
  return b.width == 1 && b.height == 1 && b.pixels == std::vector<std::uint32_t>{0x12345678};
}

std::unique_ptr<ResourceModule> SkinLibrary() { return ResourceModule::Open(VARNEL_SKIN_LIBRARY); }

TEST(LoadSkinPicture, WithoutALibraryLeavesTheBitmapAsItWas) {
  Bitmap b = Marked();
  LoadSkinPicture(nullptr, 1, b);
  EXPECT_TRUE(IsMarked(b));
}

TEST(LoadSkinPicture, AnEmptyPictureLeavesItsBitmapAndTheOthersLoad) {
  // The skin library with picture 3 emptied.
  const auto skin = SkinLibrary();
  std::vector<tests::PeResource> resources;
  // The dereference needs ids 1 to 13 in the skin library. Id 3 stays present with zero bytes,
  // unlike a missing id, which throws.
  for (std::uint32_t id = 1; id <= 13; ++id)
    resources.push_back(
        {id, id == 3 ? std::vector<std::uint8_t>{} : *skin->RcData(static_cast<int>(id))});
  const auto library = ResourceModule::OpenFromBytes(tests::BuildPe(resources).bytes);

  for (int number = 1; number <= 13; ++number) {
    Bitmap b = Marked();
    LoadSkinPicture(library.get(), number, b);
    if (number == 3) {
      EXPECT_TRUE(IsMarked(b));
    } else {
      EXPECT_EQ(b.width, number == 1 ? 640 : 130) << number;
      EXPECT_EQ(b.height, number == 1 ? 480 : 24) << number;
    }
  }
}

TEST(LoadSkinPicture, AMissingNumberThrowsNamingItAndLeavesTheBitmap) {
  const auto library = SkinLibrary();
  // 14 is just past the last picture, and 70000 does not fit a 16-bit resource id: cut to 4464, it
  // would fail the message check.
  for (int number : {14, 0, -3, 70000}) {
    Bitmap b = Marked();
    try {
      LoadSkinPicture(library.get(), number, b);
      ADD_FAILURE() << number << " loaded";
    } catch (const platform::ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(number)), std::string::npos) << e.what();
    }
    EXPECT_TRUE(IsMarked(b)) << number;
  }
}

TEST(LoadSkinPicture, BytesThatAreNoPictureGiveTheDecodersErrorAndLeaveTheBitmap) {
  const auto library = ResourceModule::OpenFromBytes(
      tests::BuildPe({{2, {'n', 'o', 't', ' ', 'J', 'P', 'E', 'G'}}}).bytes);
  Bitmap b = Marked();
  EXPECT_THROW(LoadSkinPicture(library.get(), 2, b), platform::JpegError);
  EXPECT_TRUE(IsMarked(b));
}

}  // namespace
}  // namespace varnel::tests