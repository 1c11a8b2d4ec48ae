// Pictures from disk are decoded on the kit's decoder thread: a frame never waits for one, the
// window is invalidated when it is ready, only PNG, JPEG and BMP within the pixel and scan bounds
// show, and setting a picture again decodes it again only when its file changed. The cache keeps
// its bound on stretched copies and on names that gave no picture.

#include <fstream>
#include <string>

#include "KitCanvas.h"
#include "pictures/PictureHeader.h"
#include "support/BlankPng.h"
#include "support/FreshProcess.h"
#include "support/NoNewThreads.h"
#include "support/ScanHeavyJpeg.h"

namespace kit_test {
namespace {

class PictureDecoderTest : public ::testing::Test {
 protected:
  ScopedFolder m_folder;
};

bool IsEmpty(const RECT& rc) { return rc.left >= rc.right || rc.top >= rc.bottom; }

// Past the at-once bound (PictureDecoder::kAtOncePixels), the decoder thread has the picture.
constexpr int kPastAtOnce = 600;

TEST_F(PictureDecoderTest, AFrameDrawsNoPictureFromDiskUntilItIsDecodedThenTheWindowIsMarked) {
  WritePng("thumb.png", kPastAtOnce * 2, kPastAtOnce * 2, kRed, kBlue);
  Layout layout(
      uR"(<Window size="110,110"><VerticalLayout>
      <Label float="true" pos="0,0,110,110" bkcolor="#FF00FF00" bkimage="thumb.png" />
    </VerticalLayout></Window>)");
  Canvas canvas(110, 110);
  canvas.PaintOnce(layout.Manager());
  EXPECT_EQ(canvas.Pixel(5, 55), kGreen) << "the first frame does not wait for the picture";
  EXPECT_EQ(PictureDecoder::Pending(), 1u);
  EXPECT_TRUE(IsEmpty(layout.Manager().GetInvalidRect()));

  ASSERT_TRUE(AwaitDecodes());
  const RECT marked = layout.Manager().GetInvalidRect();
  EXPECT_EQ(marked.right, 110);
  EXPECT_EQ(marked.bottom, 110);
  canvas.PaintOnce(layout.Manager());
  EXPECT_EQ(canvas.Pixel(5, 55), kRed);
  EXPECT_EQ(canvas.Pixel(104, 55), kBlue);
  EXPECT_EQ(layout.Manager().GetPictures().Bytes(), 110u * 110 * 4) << "decoded at the size shown";
  EXPECT_EQ(PictureDecoder::Pending(), 0u);
}

// Without a thread for the decoder a picture waits, undecoded, and the frame goes on without it;
// the next picture asked for once a thread can be had starts the decoder, which takes both. The
// decoder starts once for the process, so the case runs in a process of its own.
TEST_F(PictureDecoderTest, WithoutAThreadPicturesWaitForALaterStart) {
  InAFreshProcess([] {
    WritePng("first.png", kPastAtOnce, kPastAtOnce, kRed, kRed);
    WritePng("second.png", kPastAtOnce, kPastAtOnce, kBlue, kBlue);
    Layout first(
        uR"(<Window size="10,10"><VerticalLayout>
      <Label float="true" pos="0,0,10,10" bkcolor="#FF00FF00" bkimage="first.png" />
    </VerticalLayout></Window>)");
    Layout second(
        uR"(<Window size="10,10"><VerticalLayout>
      <Label float="true" pos="0,0,10,10" bkcolor="#FF00FF00" bkimage="second.png" />
    </VerticalLayout></Window>)");
    Canvas canvas(10, 10);
    {
      NoNewThreads noThreads;
      canvas.PaintOnce(first.Manager());
      noThreads.Lift();
      ASSERT_TRUE(noThreads.TookEffect());
    }
    EXPECT_EQ(canvas.Pixel(5, 5), kGreen);
    EXPECT_EQ(PictureDecoder::Pending(), 1u);
    canvas.PaintOnce(second.Manager());
    ASSERT_TRUE(AwaitDecodes());
    canvas.PaintOnce(first.Manager());
    EXPECT_EQ(canvas.Pixel(5, 5), kRed);
    canvas.PaintOnce(second.Manager());
    EXPECT_EQ(canvas.Pixel(5, 5), kBlue);
  });
}

// The program sets downloaded pictures on shown controls: the next frame shows them, and what
// their decode marks for repainting is the controls that draw them, not the window.
TEST_F(PictureDecoderTest,
       APictureSetOnAShownControlIsReadyForTheNextFrameAndMarksOnlyItsControls) {
  WritePng("code.png", kPastAtOnce, kPastAtOnce, kRed, kBlue);
  Layout layout(
      uR"(<Window size="200,100"><VerticalLayout>
      <Label name="code" float="true" pos="10,10,70,70" bkcolor="#FF00FF00" />
      <Label name="hidden" float="true" pos="100,10,160,70" visible="false" />
    </VerticalLayout></Window>)");
  Canvas canvas(200, 100);
  canvas.Paint(layout.Manager());
  layout.Find(u"hidden")->SetBkImage(u"code.png");
  EXPECT_EQ(PictureDecoder::Pending(), 0u) << "a hidden control's picture waits for its frame";
  layout.Find(u"code")->SetBkImage(u"code.png");
  EXPECT_EQ(PictureDecoder::Pending(), 1u) << "decoded before any frame asks for it";

  canvas.PaintOnce(layout.Manager());
  ASSERT_TRUE(AwaitDecodes());
  const RECT marked = layout.Manager().GetInvalidRect();
  EXPECT_EQ(marked.left, 10);
  EXPECT_EQ(marked.top, 10);
  EXPECT_EQ(marked.right, 70);
  EXPECT_EQ(marked.bottom, 70);

  layout.Find(u"code")->SetBkImage(u"");
  canvas.Paint(layout.Manager());
  WritePng("fresh.png", kPastAtOnce, kPastAtOnce, kBlue);
  layout.Find(u"code")->SetBkImage(u"fresh.png");
  ASSERT_TRUE(AwaitDecodes());
  canvas.PaintOnce(layout.Manager());
  EXPECT_EQ(canvas.Pixel(40, 40), kBlue) << "one frame after the decode shows it";
}

// A QR code or a thumbnail of its own size decodes in a millisecond or two, so it is drawn in the
// frame that shows it rather than a frame period after; a small file of many pixels (a deflate
// bomb of a PNG) still goes to the decoder thread.
TEST_F(PictureDecoderTest, ASmallPictureIsDrawnInTheFrameThatShowsIt) {
  WritePng("small.png", 60, 60, kRed, kBlue);
  std::ofstream("bomb.png", std::ios::binary) << BlankPng(4096, 4096);
  Layout layout(
      uR"(<Window size="140,70"><VerticalLayout>
      <Label name="small" float="true" pos="0,0,60,60" bkcolor="#FF00FF00" />
      <Label name="bomb" float="true" pos="70,0,130,60" bkcolor="#FF00FF00" />
    </VerticalLayout></Window>)");
  Canvas canvas(140, 70);
  canvas.Paint(layout.Manager());
  layout.Find(u"small")->SetBkImage(u"small.png");
  layout.Find(u"bomb")->SetBkImage(u"bomb.png");
  EXPECT_EQ(PictureDecoder::Pending(), 1u) << "the bomb alone";
  canvas.PaintOnce(layout.Manager());
  EXPECT_EQ(canvas.Pixel(5, 30), kRed);
  EXPECT_EQ(canvas.Pixel(55, 30), kBlue);
  EXPECT_EQ(canvas.Pixel(100, 30), kGreen) << "the bomb is not drawn before its decode";
  ASSERT_TRUE(AwaitDecodes());
}

TEST_F(PictureDecoderTest, OnlyPngJpegAndBmpFilesWithinTheBoundShow) {
  const std::pair<const char*, std::string> refused[] = {
      {"GIF", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,"
                          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          35)},
      {"SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">)"
              R"(<rect width="20" height="20" fill="red"/></svg>)"},
      {"PNG past the bound", BlankPng(4097, 4096)},
      {"text", "not a picture"},
  };
  for (const auto& [what, bytes] : refused) {
    SCOPED_TRACE(what);
    std::ofstream("picture", std::ios::binary) << bytes;
    Layout layout(
        uR"(<Window size="20,20"><VerticalLayout>
        <Label float="true" pos="0,0,20,20" bkcolor="#FF00FF00" bkimage="picture" />
      </VerticalLayout></Window>)");
    Canvas canvas(20, 20);
    canvas.Paint(layout.Manager());
    EXPECT_EQ(canvas.Pixel(10, 10), kGreen);
  }
}

bool IsNear(std::uint32_t pixel, std::uint32_t colour) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (pixel >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
    if (a - b > 8 || b - a > 8) return false;
  }
  return true;
}

// A progressive JPEG from a common encoder (ten scans, red and blue halves) is drawn in the frame
// that shows it.
TEST_F(PictureDecoderTest, AnOrdinaryProgressiveJpegStillDecodesAtOnce) {
  std::filesystem::copy_file(TRADELARK_KIT_TESTS_DIR "/progressive-colour.jpg", "thumb.jpg");
  Layout layout(
      uR"(<Window size="60,60"><VerticalLayout>
      <Label name="thumb" float="true" pos="0,0,60,60" bkcolor="#FF00FF00" />
    </VerticalLayout></Window>)");
  Canvas canvas(60, 60);
  canvas.Paint(layout.Manager());
  layout.Find(u"thumb")->SetBkImage(u"thumb.jpg");
  EXPECT_EQ(PictureDecoder::Pending(), 0u);
  canvas.PaintOnce(layout.Manager());
  EXPECT_TRUE(IsNear(canvas.Pixel(10, 30), kRed)) << std::hex << canvas.Pixel(10, 30);
  EXPECT_TRUE(IsNear(canvas.Pixel(50, 30), kBlue)) << std::hex << canvas.Pixel(50, 30);
}

// A JPEG of more scans than the bound would decode to grey in tens of milliseconds and its
// like with more scans in minutes: small or not, it is drawn as a picture that failed, decoded
// by neither the UI thread nor the decoder thread, and its refusal is told once.
TEST_F(PictureDecoderTest, AJpegOfTooManyScansIsDrawnAsFailedWithoutADecode) {
  const std::string small = ScanHeavyJpeg(kMaxJpegScans + 1);
  std::ofstream("small.jpg", std::ios::binary) << small;
  // Past the at-once bytes by comment segments before the frame.
  std::string large = small.substr(0, 2);
  while (large.size() <= PictureDecoder::kAtOnceBytes)
    large += "\xFF\xFE\xFF\xFF" + std::string(0xFFFF - 2, 'x');
  std::ofstream("large.jpg", std::ios::binary) << large + small.substr(2);
  Layout layout(
      uR"(<Window size="140,70"><VerticalLayout>
      <Label name="small" float="true" pos="0,0,60,60" bkcolor="#FF00FF00" />
      <Label name="large" float="true" pos="70,0,130,60" bkcolor="#FF00FF00" />
    </VerticalLayout></Window>)");
  Canvas canvas(140, 70);
  canvas.Paint(layout.Manager());
  ::testing::internal::CaptureStderr();
  layout.Find(u"small")->SetBkImage(u"small.jpg");
  layout.Find(u"large")->SetBkImage(u"large.jpg");
  EXPECT_EQ(PictureDecoder::Pending(), 2u) << "the decoder thread refuses both";
  ASSERT_TRUE(AwaitDecodes());
  canvas.Paint(layout.Manager());
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(30, 30), kGreen);
  EXPECT_EQ(canvas.Pixel(100, 30), kGreen);
  const std::string told = ::testing::internal::GetCapturedStderr();
  for (const char* name : {"small.jpg (512 x 512, 65 scans)", "large.jpg (512 x 512, 65 scans)"}) {
    const std::size_t at = told.find(name);
    EXPECT_NE(at, std::string::npos) << told;
    EXPECT_EQ(told.find(name, at + 1), std::string::npos) << "told once: " << told;
  }
  EXPECT_EQ(told.find("xxxx"), std::string::npos) << "no bytes of the picture";
}

TEST_F(PictureDecoderTest, ACacheThatEndsWhileItsPictureDecodesTakesNothingBack) {
  std::ofstream("large.png", std::ios::binary) << BlankPng(4096, 4096);
  for (int i = 0; i < 3; ++i) {
    Layout layout(
        uR"(<Window size="110,110"><VerticalLayout>
        <Label float="true" pos="0,0,110,110" bkimage="large.png" />
      </VerticalLayout></Window>)");
    Canvas canvas(110, 110);
    canvas.PaintOnce(layout.Manager());
  }
  AwaitDecodes();
  EXPECT_EQ(PictureDecoder::Pending(), 0u);
}

TEST_F(PictureDecoderTest, SettingTheSamePictureAgainDecodesItAgainOnlyWhenItsFileChanged) {
  WritePng("head.png", 8, 8, kRed);
  Layout layout(
      uR"(<Window size="20,20"><VerticalLayout>
      <Label name="head" float="true" pos="0,0,20,20" bkimage="head.png" />
    </VerticalLayout></Window>)");
  const auto& stats = layout.Manager().GetPictures().GetStats();
  CControlUI* head = layout.Find(u"head");
  Canvas canvas(20, 20);
  canvas.Paint(layout.Manager());
  ASSERT_EQ(canvas.Pixel(10, 10), kRed);

  head->SetBkImage(u"head.png");
  EXPECT_TRUE(IsEmpty(layout.Manager().GetInvalidRect())) << "nothing changed, nothing to paint";
  canvas.Paint(layout.Manager());
  EXPECT_EQ(stats.decodes, 1u);

  // A download replaces the file; a writer in place changes its size.
  struct Rewrite {
    const char* how;
    std::uint32_t colour;
    void (*write)(std::uint32_t colour);
  } rewrites[] = {
      {"replaced", kBlue,
       [](std::uint32_t colour) {
         WritePng("head.png.new", 8, 8, colour);
         std::filesystem::rename("head.png.new", "head.png");
       }},
      {"rewritten in place", kGreen,
       [](std::uint32_t colour) { WritePng("head.png", 16, 16, colour); }},
  };
  for (const Rewrite& rewrite : rewrites) {
    SCOPED_TRACE(rewrite.how);
    const auto decodes = stats.decodes;
    rewrite.write(rewrite.colour);
    head->SetBkImage(u"head.png");
    canvas.Paint(layout.Manager());
    EXPECT_EQ(canvas.Pixel(10, 10), rewrite.colour);
    EXPECT_EQ(stats.decodes, decodes + 1);
  }
}

TEST_F(PictureDecoderTest, APictureDrawnAtManySizesKeepsStretchedCopiesOfItsLatestOnly) {
  WritePng("noise.png", 100, 100, kRed, kBlue);
  Layout layout(
      uR"(<Window size="200,200"><VerticalLayout>
      <Label name="grow" float="true" pos="0,0,60,60" bkimage="noise.png" />
    </VerticalLayout></Window>)");
  PictureCache& cache = layout.Manager().GetPictures();
  CControlUI* grow = layout.Find(u"grow");
  Canvas canvas(200, 200);
  for (int size = 60; size < 200; size += 7) {
    grow->SetPos({0, 0, size, size});
    canvas.Paint(layout.Manager());
    ASSERT_LE(cache.StretchedCopies("noise.png"), PictureCache::kStretchedKept);
    EXPECT_EQ(canvas.Pixel(2, size / 2), kRed) << size;
    EXPECT_EQ(canvas.Pixel(size - 3, size / 2), kBlue) << size;
  }
  std::size_t kept = 100 * 100 * 4;
  for (int size = 193 - 7 * (PictureCache::kStretchedKept - 1); size < 200; size += 7)
    kept += std::size_t(size) * size * 4;
  EXPECT_EQ(cache.Bytes(), kept) << "the picture and its latest stretched sizes";
}

TEST_F(PictureDecoderTest, NamesThatGiveNoPictureAreRememberedWithinABound) {
  Layout layout(
      uR"(<Window size="20,20"><VerticalLayout>
      <Label name="missing" float="true" pos="0,0,20,20" bkcolor="#FF00FF00" />
    </VerticalLayout></Window>)");
  CControlUI* missing = layout.Find(u"missing");
  Canvas canvas(20, 20);
  for (std::size_t i = 0; i < 3 * PictureCache::kFailedKept; ++i) {
    const std::string name = "missing" + std::to_string(i) + ".png";
    missing->SetBkImage(std::u16string(name.begin(), name.end()).c_str());
    canvas.Paint(layout.Manager());
    ASSERT_LE(layout.Manager().GetPictures().Entries(), PictureCache::kFailedKept + 1);
  }
  EXPECT_EQ(canvas.Pixel(10, 10), kGreen);
}

}  // namespace
}  // namespace kit_test
