// PNG and JPEG through streams: round trips, files made by other tools
// decoded to their stored samples, damaged and oversized files refused,
// and the image table of a resource file.
#include <algorithm>
#include <cstring>
#include <random>

#include "runtime/VOSRefCounted.h"
#include "runtime/VOSResource.h"
#include "tests/runtime/graphics/GraphicsTesting.h"

namespace vgs_test {
namespace {

using vdk_test::ReadFile;
using vdk_test::WriteFile;

// Takes pictures through the PNG and JPEG codecs and compares the pixels with what went in or with
// what another tool read from the same file. Pictures are words with alpha in the top byte, then
// red, green and blue; raw dumps from Pillow and ImageMagick are brought to that form by FromRgba.
// Lossless results must match exactly, others within a number of channel steps given to
// ExpectNear. The remaining tests feed in damaged files, a generated stream that counts what is
// read from it, and a resource file whose table names the pictures.
class CodecsTest : public GraphicsTest {
 protected:
  // A picture with every alpha value and varied colours.
  static Pixels Sample(uint32_t width, uint32_t height) {
    // Widened before multiplying, so the count is not cut to 32 bits.
    Pixels pixels(size_t{width} * height);
    // Alpha is i % 256, so it takes 256 pixels to see every value; a 3 x 2 picture gets 0 to 5.
    // The multipliers keep the channels apart: pixel 1 is 0x01070D1D, and a mix-up of channels
    // would show.
    for (uint32_t i = 0; i < pixels.size(); ++i)
      pixels[i] = ((i % 256) << 24) | ((i * 7 % 256) << 16) | ((i * 13 % 256) << 8) | (i * 29 % 256);
    return pixels;
  }
  // Raw RGBA bytes (as Pillow's tobytes and ImageMagick's rgba: write them)
  // as pixel words.
  static Pixels FromRgba(const std::string& bytes) {
    Pixels pixels(bytes.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Read as unsigned bytes, because a plain char of 0x80 or more may be negative and would
      // spread its sign over the whole word. The bytes 10 20 30 40 become 0x40102030.
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + 4 * i);
      pixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return pixels;
  }
  void ExpectNear(const Pixels& actual, const Pixels& expected, int tolerance, const std::string& name) {
    // A different size ends this helper before the loop can index past the shorter picture. The
    // caller's test still goes on.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    // Keeps the largest difference and checks it once, so a wrong picture gives one message
    // instead of one for every pixel.
    int worst = 0;
    for (size_t i = 0; i < actual.size(); ++i) worst = std::max(worst, ChannelDistance(actual[i], expected[i]));
    EXPECT_LE(worst, tolerance) << name;
  }
};

TEST_F(CodecsTest, PngKeepsStraightWordsBitForBit) {
  // 37 x 29 is 1073 pixels, enough for each alpha to occur several times, including 0 with a
  // colour that must survive.
  const Pixels pixels = Sample(37, 29);
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(37, 29, pixels);
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "sample.png", VGS_IMAGE_TYPE_PNG));
  VOSPtr<VGSBitmapImage> decoded = Decode(folder_ / "sample.png", VGS_IMAGE_TYPE_PNG);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->GetWidth(), 37u);
  EXPECT_EQ(decoded->GetHeight(), 29u);
  EXPECT_EQ(PixelsOf(decoded.get()), pixels);

  // Pillow reads the same straight samples.
  ASSERT_TRUE(RunPython("from PIL import Image\n"
                        "im = Image.open('" + (folder_ / "sample.png").string() + "')\n"
                        "assert im.mode == 'RGBA' and im.size == (37, 29)\n"
                        "open('" + (folder_ / "sample.rgba").string() + "', 'wb').write(im.tobytes())\n"));
  // A second opinion: if our encoder and decoder made the same mistake, such as swapping two
  // channels, the round trip above would still match, but not this.
  EXPECT_EQ(FromRgba(ReadFile(folder_ / "sample.rgba")), pixels);
}

TEST_F(CodecsTest, JpegIsQualityNinetyWithoutAlpha) {
  Pixels pixels(64 * 48);
  // The channels stay within a byte, at most 63 * 4 = 252 and 47 * 5 = 235, and change gently,
  // which keeps the JPEG loss small enough for the tolerance below.
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x)
      pixels[y * 64 + x] = 0x20000000u | (x * 4 << 16) | (y * 5 << 8) | 0x80;
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(64, 48, pixels);
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "smooth.jpg", VGS_IMAGE_TYPE_JPEG));
  VOSPtr<VGSBitmapImage> decoded = Decode(folder_ / "smooth.jpg", VGS_IMAGE_TYPE_JPEG);
  ASSERT_TRUE(decoded);
  const Pixels back = PixelsOf(decoded.get());
  // The colours are expected unchanged, so the encoder must drop the alpha of 0x20 and not blend
  // the picture with a background.
  for (VOSCOLOR& p : pixels) p |= 0xFF000000u;  // alpha dropped: opaque
  ExpectNear(back, pixels, 6, "a smooth ramp at quality 90");
  // The first step tells the quality: the usual luma table starts with 16, and quality 90 scales
  // it to 20 percent, so (16 * 20 + 50) / 100 gives 3 in whole numbers.
  ASSERT_TRUE(RunPython("from PIL import Image\n"
                        "im = Image.open('" + (folder_ / "smooth.jpg").string() + "')\n"
                        "q = im.quantization\n"
                        "assert im.format == 'JPEG' and im.mode == 'RGB'\n"
                        "assert q[0][0] == 3, q[0][:4]\n"));  // quality 90's first luma step
}

TEST_F(CodecsTest, SavingAnUnknownTypeWritesNothing) {
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(2, 2, Pixels(4, 0xFF00FF00));
  // Type names are matched exactly, so "PNG" in capitals is refused here, although as a file
  // extension it is recognised. The cast gives the null the same type as the other list entries.
  for (const VOSCHAR* type : {L"", L"gif", L"PNG", static_cast<const VOSCHAR*>(nullptr)}) {
    const std::filesystem::path path = folder_ / "unknown.img";
    EXPECT_FALSE(Save(bitmap.get(), path, type));
    // file_size throws when there is no file, so this also shows that the file was opened and left
    // empty.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
  }
  EXPECT_FALSE(bitmap->SaveToIO(nullptr, VGS_IMAGE_TYPE_PNG));
  VOSPtr<VOSIO> readOnly;
  WriteFile(folder_ / "ro.png", "");
  // The picture and the type are good here, so the failure can come only from the stream, and
  // SaveToIO has to pass it on.
  readOnly = Open(folder_ / "ro.png", VOS_IO_MODE_READ);
  EXPECT_FALSE(bitmap->SaveToIO(readOnly.get(), VGS_IMAGE_TYPE_PNG)) << "a failed write";
}

TEST_F(CodecsTest, DecodesPngFilesOfEveryKindAsStored) {
  // Pillow writes the common kinds; ImageMagick 16-bit, interlaced files
  // with a gAMA chunk (whose samples must not be gamma converted).
  const std::string dir = folder_.path().string() + "/";
  // The script's save helper dumps what Pillow reads back from the finished PNG, not the picture
  // it started from. The expected pixels thus include the rounding to a palette and the colour
  // made transparent.
  ASSERT_TRUE(RunPython(
      "from PIL import Image\n"
      "d = '" + dir + "'\n"
      "w, h = 13, 7\n"
      "rgba = Image.new('RGBA', (w, h))\n"
      "rgba.putdata([((x * 19) % 256, (y * 37) % 256, (x * y * 5) % 256, (x * 20 + y) % 256)"
      " for y in range(h) for x in range(w)])\n"
      "def save(im, name, **kw):\n"
      "    im.save(d + name + '.png', **kw)\n"
      "    open(d + name + '.rgba', 'wb').write(Image.open(d + name + '.png').convert('RGBA').tobytes())\n"
      "save(rgba, 'rgba')\n"
      "save(rgba.convert('RGB'), 'rgb')\n"
      "save(rgba.convert('L'), 'grey')\n"
      "save(rgba.convert('LA'), 'grey-alpha')\n"
      "save(rgba.convert('1'), 'one-bit')\n"
      "p = rgba.convert('RGB').quantize(16)\n"
      "save(p, 'palette-transparent', transparency=3)\n"
      "save(rgba.convert('RGB').quantize(4), 'palette-2bit', bits=2)\n"
      "g = rgba.convert('L')\n"
      "save(g, 'grey-transparent', transparency=int(g.getpixel((0, 0))))\n"));
  ASSERT_TRUE(RunImageMagick("-size 9x6 gradient:'#FF000080-#00FFFFFF' -depth 16 -define "
                             "png:color-type=6 -interlace PNG PNG64:" + dir + "im16.png"));
  // The reference is made from the 16-bit file itself, so the two sides differ only in how they
  // get to 8 bits.
  ASSERT_TRUE(RunImageMagick(dir + "im16.png -depth 8 rgba:" + dir + "im16.rgba"));
  ASSERT_TRUE(RunImageMagick("-size 9x6 gradient:black-white -depth 16 -colorspace Gray "
                             "-gamma 1.0 -define png:color-type=0 PNG:" + dir + "im16grey.png"));
  ASSERT_TRUE(RunImageMagick(dir + "im16grey.png -depth 8 rgba:" + dir + "im16grey.rgba"));
  // Guards the point of the test: without this chunk in the file, a decoder that wrongly applied
  // gamma would not be noticed.
  ASSERT_NE(ReadFile(dir + "im16.png").find("gAMA"), std::string::npos) << "a file with gAMA";

  struct Case {
    const char* name;
    // For example, the sample 0x12FF has the high byte 0x12, while 0x12FF / 257 is about 18.9 and
    // rounds to 0x13, one step more.
    int tolerance;  // ImageMagick rounds 16 to 8 bits; we keep the high byte
  };
  const Case cases[] = {
      {"rgba", 0},      {"rgb", 0},         {"grey", 0},        {"grey-alpha", 0},
      {"one-bit", 0},   {"palette-transparent", 0}, {"palette-2bit", 0},
      {"grey-transparent", 0}, {"im16", 1}, {"im16grey", 1},
  };
  for (const Case& c : cases) {
    VOSPtr<VGSBitmapImage> decoded = Decode(dir + c.name + ".png", VGS_IMAGE_TYPE_PNG);
    ASSERT_TRUE(decoded) << c.name;
    ExpectNear(PixelsOf(decoded.get()), FromRgba(ReadFile(dir + c.name + ".rgba")), c.tolerance,
               c.name);
    WritePicture(decoded.get(), std::string("decoded-") + c.name);
  }
}

TEST_F(CodecsTest, DecodesJpegFilesOfEveryKind) {
  const std::string dir = folder_.path().string() + "/";
  // As with PNG, the reference is Pillow's decoding of the same file. What the compression lost is
  // then missing on both sides, and a tolerance of 1 is enough even at quality 85.
  ASSERT_TRUE(RunPython(
      "from PIL import Image\n"
      "d = '" + dir + "'\n"
      "w, h = 40, 24\n"
      "im = Image.new('RGB', (w, h))\n"
      "im.putdata([((x * 6) % 256, (y * 10) % 256, ((x + y) * 4) % 256) for y in range(h) for x in range(w)])\n"
      "def save(img, name, **kw):\n"
      "    img.save(d + name + '.jpg', **kw)\n"
      "    open(d + name + '.rgba', 'wb').write(Image.open(d + name + '.jpg').convert('RGBA').tobytes())\n"
      "save(im, 'baseline', quality=85)\n"
      "save(im, 'progressive', quality=85, progressive=True)\n"
      "save(im.convert('L'), 'grey', quality=90)\n"
      "save(im.convert('CMYK'), 'cmyk', quality=95)\n"
      "save(im, 'full-chroma', quality=95, subsampling=0)\n"));
  // Grey and CMYK files hold one and four channels, but must come back as the same kind of colour
  // words as the others.
  for (const char* name : {"baseline", "progressive", "grey", "cmyk", "full-chroma"}) {
    VOSPtr<VGSBitmapImage> decoded = Decode(dir + name + ".jpg", VGS_IMAGE_TYPE_JPEG);
    ASSERT_TRUE(decoded) << name;
    EXPECT_EQ(decoded->GetWidth(), 40u);
    ExpectNear(PixelsOf(decoded.get()), FromRgba(ReadFile(dir + name + ".rgba")), 1, name);
    WritePicture(decoded.get(), std::string("decoded-jpeg-") + name);
  }
  // The type named by the caller is binding: the decoder does not look at the bytes and switch to
  // the format they are in.
  EXPECT_FALSE(Decode(dir + "baseline.jpg", VGS_IMAGE_TYPE_PNG)) << "a JPEG is no PNG";
  EXPECT_FALSE(Decode(dir + "baseline.jpg", L"gif")) << "an unknown type";
}

TEST_F(CodecsTest, DecodingStartsAtTheStreamsPosition) {
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(3, 2, Sample(3, 2));
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "plain.png", VGS_IMAGE_TYPE_PNG));
  // Four bytes come before the PNG signature. A decoder that rewound the stream to 0 would meet
  // "JUNK" and fail.
  WriteFile(folder_ / "prefixed.bin", "JUNK" + ReadFile(folder_ / "plain.png"));
  VOSPtr<VOSIO> stream = Open(folder_ / "prefixed.bin", VOS_IO_MODE_READ);
  stream->SetPosition(4);
  VOSPtr<VGSBitmapImage> decoded;
  ASSERT_TRUE(factory_->CreateBitmapImageFromIO(stream.get(), VGS_IMAGE_TYPE_PNG, decoded.put()));
  EXPECT_EQ(PixelsOf(decoded.get()), Sample(3, 2));
}

TEST_F(CodecsTest, DamagedTruncatedAndOversizedFilesAreRefused) {
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(50, 40, Sample(50, 40));
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "good.png", VGS_IMAGE_TYPE_PNG));
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "good.jpg", VGS_IMAGE_TYPE_JPEG));
  const std::string png = ReadFile(folder_ / "good.png"), jpeg = ReadFile(folder_ / "good.jpg");
  std::vector<std::pair<std::string, std::string>> bad;  // png then jpeg files
  // The cuts fall at telling places: nothing at all, inside the 8-byte signature, inside the IHDR
  // chunk, inside the next chunk's header, and in the middle. The last removes the 12-byte IEND
  // chunk and one byte of the checksum before it.
  for (size_t cut : {size_t{0}, size_t{7}, size_t{20}, size_t{40}, png.size() / 2, png.size() - 13})
    bad.emplace_back("png", png.substr(0, cut));
  // Two bytes are just the start marker, and taking two off the end removes the end marker, so
  // even a JPEG with all its picture data is refused without it.
  for (size_t cut : {size_t{2}, size_t{100}, jpeg.size() / 2, jpeg.size() - 2})
    bad.emplace_back("jpg", jpeg.substr(0, cut));
  std::string flipped = png;
  flipped[png.size() / 2] = char(flipped[png.size() / 2] ^ 0x55);  // damages the IDAT's CRC
  bad.emplace_back("png", flipped);
  // The generated PNG files carry correct checksums. 32768 is one over the limit for a side, and
  // 20000 x 20000 is 400 million pixels, over 2^28 with both sides allowed. In the JPEG, height
  // and width follow five bytes after the start of the frame marker and are overwritten with 30000
  // each.
  ASSERT_TRUE(RunPython(
      "import struct, zlib\n"
      "d = '" + folder_.path().string() + "/'\n"
      "def chunk(kind, data):\n"
      "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
      "def png(w, h):\n"
      "    ihdr = struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)\n"
      "    rows = zlib.compress(b'\\0' * (1 + 4 * min(w, 64)) * min(h, 64))\n"
      "    return b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', rows) + chunk(b'IEND', b'')\n"
      "open(d + 'wide.png', 'wb').write(png(32768, 1))\n"
      "open(d + 'huge.png', 'wb').write(png(20000, 20000))\n"
      "j = bytearray(open(d + 'good.jpg', 'rb').read())\n"
      "i = j.index(b'\\xff\\xc0')\n"
      "j[i + 5:i + 9] = struct.pack('>HH', 30000, 30000)\n"
      "open(d + 'huge.jpg', 'wb').write(j)\n"));
  bad.emplace_back("png", ReadFile(folder_ / "wide.png"));
  bad.emplace_back("png", ReadFile(folder_ / "huge.png"));
  bad.emplace_back("jpg", ReadFile(folder_ / "huge.jpg"));
  // A fixed seed gives the same noise on every run, so a failure can be repeated. The noise
  // follows a correct signature, which takes the decoder past its first check.
  std::mt19937 random(7);
  std::string noise(4000, '\0');
  for (char& c : noise) c = char(random());
  bad.emplace_back("png", "\x89PNG\r\n\x1a\n" + noise);
  bad.emplace_back("jpg", "\xFF\xD8" + noise);
  for (size_t i = 0; i < bad.size(); ++i) {
    const std::filesystem::path path = folder_ / ("bad" + std::to_string(i) + "." + bad[i].first);
    WriteFile(path, bad[i].second);
    const VOSCHAR* type = bad[i].first == "png" ? VGS_IMAGE_TYPE_PNG : VGS_IMAGE_TYPE_JPEG;
    EXPECT_FALSE(Decode(path, type)) << "file " << i << " (" << bad[i].first << ", "
                                     << bad[i].second.size() << " bytes)";
  }
  // The undamaged file still decodes, so the refusals above come from the damage and not from the
  // way the files are written and read.
  EXPECT_TRUE(Decode(folder_ / "good.png", VGS_IMAGE_TYPE_PNG));
  VOSPtr<VGSBitmapImage> none;
  EXPECT_FALSE(factory_->CreateBitmapImageFromIO(nullptr, VGS_IMAGE_TYPE_PNG, none.put()));
}

// A stream of `size` bytes that starts with `head` and goes on with filler,
// made as it is read; it counts the bytes handed out. It may report its
// size or not, as a pipe would not.
class GeneratedStream final : public vos_impl::RefCounted<VOSIO> {
 public:
  GeneratedStream(std::string head, uint32_t size, bool reportsSize)
      : head_(std::move(head)), size_(size), reportsSize_(reportsSize) {}
  bool Open(const VOSCHAR*, uint32_t) override { return true; }
  void Close() override {}
  // Gives the smaller of the request and what is left, multiplying in 64 bits so that a large
  // request cannot wrap. With nothing left it fails and reports 0 elements.
  bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    const uint32_t bytes = std::min<uint64_t>(uint64_t{elementSize} * count, size_ - position_);
    auto* out = static_cast<char*>(buffer);
    // What a byte holds depends only on its position, so seeking back yields the same bytes again
    // and a stream of 64 MiB needs no storage beyond its head.
    for (uint32_t i = 0; i < bytes; ++i, ++position_)
      out[i] = position_ < head_.size() ? head_[position_] : char(0x5A);
    bytesRead_ += bytes;
    if (done) *done = elementSize ? bytes / elementSize : 0;
    return bytes > 0;
  }
  bool Write(const void*, uint32_t, uint32_t, uint32_t* done) override {
    if (done) *done = 0;
    return false;
  }
  void GetPosition(uint32_t* position) override { *position = position_; }
  // Held to size_, because Read subtracts the position from the size in unsigned numbers and would
  // otherwise wrap to a huge remainder.
  void SetPosition(uint32_t position) override { position_ = std::min(position, size_); }
  // The size is filled in even when the call returns false, so a caller has to go by the return
  // value.
  bool GetSize(uint32_t* size) override {
    *size = size_;
    return reportsSize_;
  }
  // END is reported as soon as the position reaches the size, without waiting for a read to fail.
  uint32_t GetState() override { return position_ == size_ ? VOS_IO_STATE_END : VOS_IO_STATE_READY; }
  uint64_t bytesRead() const { return bytesRead_; }

 private:
  const std::string head_;
  const uint32_t size_;
  const bool reportsSize_;
  uint32_t position_ = 0;
  // A total over the stream's life: seeking back does not lower it, so bytes read twice are
  // counted twice.
  uint64_t bytesRead_ = 0;
};

TEST_F(CodecsTest, JpegIsRefusedFromItsFirstBytesNotAfterReadingItAll) {
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(16, 8, Sample(16, 8));
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "small.jpg", VGS_IMAGE_TYPE_JPEG));
  std::string jpeg = ReadFile(folder_ / "small.jpg");
  // FF C0 opens the frame header. The 9 bytes kept from here are the marker (2), the segment
  // length (2), the precision (1), the height (2) and the width (2).
  const size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // The frame header of a 30000 x 30000 picture, and nothing of it after.
  std::string oversized = jpeg.substr(0, frame + 9);
  // JPEG stores the high byte first: 30000 is 0x7530, so the bytes are 75 30.
  const char side[] = {char(30000 >> 8), char(30000 & 0xFF)};
  oversized.replace(frame + 5, 2, side, 2);
  oversized.replace(frame + 7, 2, side, 2);

  // The stream is 64 MiB and the allowance 64 KiB, a 1024th of it, so a decoder that collected the
  // whole input before checking would fail clearly.
  constexpr uint32_t kHuge = uint32_t{64} << 20;
  constexpr uint64_t kSmallPrefix = uint64_t{64} << 10;
  struct Case {
    const char* what;
    std::string head;
  };
  // A segment's length counts its own two bytes, so 0 is impossible, and a reader that trusted it
  // could stand still or step backwards. That entry gives its size of 6 because the text contains
  // zero bytes.
  const Case cases[] = {
      {"no JPEG signature", "GIF89a"},
      {"a PNG", "\x89PNG\r\n\x1a\n"},
      {"a frame larger than allowed", oversized},
      {"a marker segment of length 0", std::string("\xFF\xD8\xFF\xE0\x00\x00", 6)},
  };
  for (const Case& c : cases)
    for (bool reportsSize : {true, false}) {
      // Held by its concrete type, since bytesRead is not part of the stream interface.
      VOSPtr<GeneratedStream> stream(new GeneratedStream(c.head, kHuge, reportsSize), VOSAdopt);
      VGSBitmapImage* raw = reinterpret_cast<VGSBitmapImage*>(&raw);  // must be cleared
      EXPECT_FALSE(factory_->CreateBitmapImageFromIO(stream.get(), VGS_IMAGE_TYPE_JPEG, &raw))
          << c.what;
      EXPECT_EQ(raw, nullptr);
      EXPECT_LE(stream->bytesRead(), kSmallPrefix)
          << c.what << (reportsSize ? ", size reported" : ", size unknown");
    }

  // A real file through the same stream is read and decoded whole.
  VOSPtr<GeneratedStream> whole(new GeneratedStream(jpeg, uint32_t(jpeg.size()), true), VOSAdopt);
  VOSPtr<VGSBitmapImage> decoded;
  ASSERT_TRUE(factory_->CreateBitmapImageFromIO(whole.get(), VGS_IMAGE_TYPE_JPEG, decoded.put()));
  EXPECT_EQ(decoded->GetWidth(), 16u);
  // Equality means that the decoder took in the file's full length, with no part read twice.
  EXPECT_EQ(whole->bytesRead(), jpeg.size());
}

TEST_F(CodecsTest, TheImageTableDecodesItsFilesOnEveryCall) {
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(4, 3, Sample(4, 3));
  std::filesystem::create_directories(folder_ / "images");
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "images" / "logo.png", VGS_IMAGE_TYPE_PNG));
  ASSERT_TRUE(Save(bitmap.get(), folder_ / "photo.JPG", VGS_IMAGE_TYPE_JPEG));
  WriteFile(folder_ / "broken.png", "not a picture");
  // The failing entries differ in cause: "broken" has a known extension but no picture inside,
  // "missing" names no file, and "untyped" names an existing folder without an extension.
  WriteFile(folder_ / "resource.xml",
            "<resource><table name=\"IMAGETABLE\">"
            "<entry key=\"logo\">images/logo.png</entry>"
            "<entry key=\"photo\">photo.JPG</entry>"
            "<entry key=\"broken\">broken.png</entry>"
            "<entry key=\"missing\">none.png</entry>"
            "<entry key=\"untyped\">images</entry>"
            "</table></resource>");
  VOSPtr<VOSResourceFactory> resources =
      VOSGetInterface<VOSResourceFactory>(root_.get(), VOS_RESOURCE_FACTORY_GUID);
  VOSPtr<VOSResource> resource;
  // The folder and the file name are passed separately; the entries' paths, such as
  // images/logo.png, are relative to that folder.
  ASSERT_TRUE(resources->CreateResource(folder_.path().wstring().c_str(), L"resource.xml",
                                        resource.put()));
  VOSPtr<VGSImageTable> table = VOSGetTable<VGSImageTable>(resource.get(), L"IMAGETABLE");
  ASSERT_TRUE(table);

  VOSPtr<VGSImage> first, second, photo;
  ASSERT_TRUE(table->GetImage(L"logo", first.put()));
  ASSERT_TRUE(table->GetImage(L"logo", second.put()));
  EXPECT_NE(first.get(), second.get()) << "each call decodes anew";
  EXPECT_EQ(PixelsOf(static_cast<VGSBitmapImage*>(first.get())), Sample(4, 3));
  ASSERT_TRUE(table->GetImage(L"photo", photo.put())) << "the type from the extension";
  EXPECT_EQ(photo->GetWidth(), 4u);
  // "nothing" has no entry, and "LOGO" differs from an existing key only in case, so keys are
  // matched exactly. The extension in photo.JPG above is not.
  for (const VOSCHAR* name : {L"broken", L"missing", L"untyped", L"nothing", L"LOGO"}) {
    VGSImage* image = reinterpret_cast<VGSImage*>(&image);  // must be cleared
    EXPECT_FALSE(table->GetImage(name, &image));
    EXPECT_EQ(image, nullptr);
  }
  VGSImage* image = nullptr;
  EXPECT_FALSE(table->GetImage(nullptr, &image));
}

}  // namespace
}  // namespace vgs_test
