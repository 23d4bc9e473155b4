// Image files through the real graphics runtime: a save and reload of every
// alpha value, the save's replacement of a file, and resource images.
#include "tests/support/TempFolder.h"
#include "tests/vdklib/imaging/GraphicsTesting.h"
#include "vdklib/imaging/VDKGraphicsFiles.h"

namespace {

class ImageFileTest : public vdk_test::ImagingTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    vdk_test::WriteFile(folder_ / "resource.xml",
                        "<resource><table name='STRINGTABLE'><entry key='K'>v</entry></table>"
                        "<table name='IMAGETABLE'><entry key='dots'>dots.png</entry></table></resource>");
    resourceFolder_ = Path("");
    ImagingTest::SetUp();
  }
  std::wstring Path(const std::string& name) const { return vos_local::DecodeUTF8((folder_ / name).string()); }
  VOSPtr<VGSBitmapImage> Reload(const std::string& name) {
    VOSPtr<VOSIO> stream;
    EXPECT_TRUE(g_oIOFactory->CreateIO(stream.put()));
    EXPECT_TRUE(stream->Open(Path(name).c_str(), VOS_IO_MODE_READ));
    VOSPtr<VGSBitmapImage> bitmap;
    g_oGraphicsFactory->CreateBitmapImageFromIO(stream.get(), VDKGetImageTypeFromExtension(L"png").GetCharArray(),
                                                bitmap.put());
    return bitmap;
  }
  vdk_test::TempFolder folder_{"vdk-image-files"};
};

TEST_F(ImageFileTest, PngSaveReplacesTheFileAndReloadsEveryAlphaExactly) {
  std::vector<VOSCOLOR> pixels;
  for (VOSCOLOR a = 0; a < 256; ++a) pixels.push_back(a << 24 | (a * 7 & 0xFF) << 16 | (255 - a) << 8 | (a * 13 & 0xFF));
  const VOSPtr<VGSBitmapImage> bitmap = Bitmap(16, 16, pixels);
  vdk_test::WriteFile(folder_ / "dots.png", "an older file, longer than nothing");
  ASSERT_TRUE(VDKSaveImageToFile(bitmap.get(), Path("dots.png").c_str()));
  const VOSPtr<VGSBitmapImage> back = Reload("dots.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(Pixels(back.get()), pixels);

  // The runtime's image table decodes the file the resource names.
  ASSERT_TRUE(g_oImageTable);
  VOSPtr<VGSImage> fromTable;
  ASSERT_TRUE(VDKGetResImage(L"dots", fromTable.put()));
  EXPECT_EQ(fromTable->GetWidth(), 16u);
  VOSPtr<VGSImage> missing;
  EXPECT_FALSE(VDKGetResImage(L"nothing", missing.put()));
}

TEST_F(ImageFileTest, SaveOfAnUnknownTypeKeepsTheOldPicture) {
  const VOSPtr<VGSBitmapImage> red = Solid(4, 4, 0xFFFF0000);
  ASSERT_TRUE(VDKSaveImageToFile(red.get(), Path("picture.jpeg").c_str()));
  const std::string jpeg = vdk_test::ReadFile(folder_ / "picture.jpeg");
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG file";

  vdk_test::WriteFile(folder_ / "picture.tiff", jpeg);
  EXPECT_FALSE(VDKSaveImageToFile(red.get(), Path("picture.tiff").c_str()));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "picture.tiff"), jpeg);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 3u) << "resource.xml, picture.jpeg, picture.tiff: nothing beside them";
}

}  // namespace
