// Image files through the real graphics runtime: a save and reload of every
// alpha value, what a save keeps of the file it replaces, and resource
// images.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"
#include "tests/support/UnprivilegedProcess.h"
#include "tests/vdklib/imaging/GraphicsTesting.h"
#include "vdklib/imaging/VDKGraphicsFiles.h"

namespace {

// Every test gets its own temporary folder holding a resource file, then saves pictures there
// through the kit and looks at the result from outside: raw bytes, mode, owner, inode, folder
// contents, or the pixels decoded again. Path() gives the kit the wide file name, while folder_ /
// name gives the test the same file for direct access. The resource names dots.png before that
// file exists, so a test has to save it before asking for the image.
class ImageFileTest : public vdk_test::ImagingTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    vdk_test::WriteFile(folder_ / "resource.xml",
                        "<resource><table name='STRINGTABLE'><entry key='K'>v</entry></table>"
                        "<table name='IMAGETABLE'><entry key='dots'>dots.png</entry></table></resource>");
    // The folder and its resource file have to be in place before the base SetUp runs, because the
    // first test expects the image table to exist afterwards.
    resourceFolder_ = Path("");
    ImagingTest::SetUp();
  }
  std::wstring Path(const std::string& name) const { return vos_local::DecodeUTF8((folder_ / name).string()); }
  // Decodes as PNG whatever the name says. The decoder's result is not checked here: a failure
  // comes back as a null bitmap.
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

// lstat does not follow a symbolic link, so the answer is about the name itself. The zeroed struct
// gives a failed call defined values.
struct stat StatOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Whether the file holds a PNG picture.
bool IsPng(const std::filesystem::path& path) { return vdk_test::ReadFile(path).substr(0, 4) == "\x89PNG"; }

// The 16 x 16 picture has one pixel for each alpha from 0 to 255. Alpha 2, for example, gives
// 0x020EFD1A. Low alphas are the hard ones: colours multiplied by alpha on the way would lose
// bits, and the pixel 0x0000FF00 at alpha 0 would lose its green altogether.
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
  // The lookup goes by the entry's key, "dots", not by the file name.
  ASSERT_TRUE(VDKGetResImage(L"dots", fromTable.put()));
  EXPECT_EQ(fromTable->GetWidth(), 16u);
  VOSPtr<VGSImage> missing;
  EXPECT_FALSE(VDKGetResImage(L"nothing", missing.put()));
}

TEST_F(ImageFileTest, SaveOfAnUnknownTypeKeepsTheOldPicture) {
  const VOSPtr<VGSBitmapImage> red = Solid(4, 4, 0xFFFF0000);
  // The same picture saves well as .jpeg first, so the later refusal comes from the type and not
  // from the picture or the folder.
  ASSERT_TRUE(VDKSaveImageToFile(red.get(), Path("picture.jpeg").c_str()));
  const std::string jpeg = vdk_test::ReadFile(folder_ / "picture.jpeg");
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG file";

  vdk_test::WriteFile(folder_ / "picture.tiff", jpeg);
  ASSERT_EQ(chmod((folder_ / "picture.tiff").c_str(), 0600), 0);
  EXPECT_FALSE(VDKSaveImageToFile(red.get(), Path("picture.tiff").c_str()));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "picture.tiff"), jpeg);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(StatOf(folder_ / "picture.tiff").st_mode & 07777, 0600u);
  // Counting the entries shows that the refused save left no temporary file behind.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 3u) << "resource.xml, picture.jpeg, picture.tiff: nothing beside them";
}

TEST_F(ImageFileTest, ASaveKeepsTheModeOfTheFileItReplaces) {
  const VOSPtr<VGSBitmapImage> red = Solid(4, 4, 0xFFFF0000);
  // 0604 lets others read but not the group, which a usual umask would not produce for a new file.
  // The trace prints the mode in decimal: 384 for 0600 and 388 for 0604.
  for (const mode_t mode : {0600, 0604}) {
    SCOPED_TRACE(mode);
    // The second pass finds the first pass's PNG, so plain text goes back in; otherwise IsPng
    // would pass without a new save.
    vdk_test::WriteFile(folder_ / "kept.png", "an older file");
    ASSERT_EQ(chmod((folder_ / "kept.png").c_str(), mode), 0);
    ASSERT_TRUE(VDKSaveImageToFile(red.get(), Path("kept.png").c_str()));
    EXPECT_TRUE(IsPng(folder_ / "kept.png"));
    EXPECT_EQ(StatOf(folder_ / "kept.png").st_mode & 07777, mode);
  }
}

TEST_F(ImageFileTest, ASaveThroughALinkOrAnotherNameKeepsThem) {
  const VOSPtr<VGSBitmapImage> red = Solid(4, 4, 0xFFFF0000);
  std::filesystem::create_directory(folder_ / "pictures");
  vdk_test::WriteFile(folder_ / "pictures/real.png", "an older file");
  // A relative target is resolved from the folder of the link, not from the working directory.
  std::filesystem::create_symlink("pictures/real.png", folder_ / "link.png");
  ASSERT_TRUE(VDKSaveImageToFile(red.get(), Path("link.png").c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.png")) << "the link stays a link";
  EXPECT_TRUE(IsPng(folder_ / "pictures/real.png"));

  std::filesystem::create_hard_link(folder_ / "pictures/real.png", folder_ / "second-name.png");
  const ino_t node = StatOf(folder_ / "second-name.png").st_ino;
  const VOSPtr<VGSBitmapImage> blue = Solid(4, 4, 0xFF0000FF);
  // Blue instead of red makes the two saves differ. Had this one put a new file under
  // second-name.png, real.png would still hold the red picture and the comparison of contents
  // would fail.
  ASSERT_TRUE(VDKSaveImageToFile(blue.get(), Path("second-name.png").c_str()));
  EXPECT_EQ(StatOf(folder_ / "pictures/real.png").st_ino, node) << "the two names stay one file";
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "pictures/real.png"), vdk_test::ReadFile(folder_ / "second-name.png"));
  EXPECT_EQ(Pixels(Reload("second-name.png").get()), std::vector<VOSCOLOR>(16, 0xFF0000FF));
}

TEST_F(ImageFileTest, ASaveKeepsAnotherUsersFileTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  const VOSPtr<VGSBitmapImage> red = Solid(4, 4, 0xFFFF0000);
  // Root saves over another user's file: it stays theirs.
  vdk_test::WriteFile(folder_ / "theirs.png", "an older file");
  ASSERT_EQ(chown((folder_ / "theirs.png").c_str(), vdk_test::kUnprivilegedUser, vdk_test::kUnprivilegedGroup), 0);
  ASSERT_TRUE(VDKSaveImageToFile(red.get(), Path("theirs.png").c_str()));
  EXPECT_EQ(StatOf(folder_ / "theirs.png").st_uid, vdk_test::kUnprivilegedUser);
  EXPECT_EQ(StatOf(folder_ / "theirs.png").st_gid, vdk_test::kUnprivilegedGroup);

  // That user may write the file but not the folder: the save still works.
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  EXPECT_TRUE(vdk_test::RunAsUnprivilegedUser([&] { return VDKSaveImageToFile(red.get(), Path("theirs.png").c_str()); }));
  EXPECT_TRUE(IsPng(folder_ / "theirs.png"));
}

}  // namespace
