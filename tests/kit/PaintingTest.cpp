// Painting off-screen: order, visibility, pictures (stretch, dest, look-up order, decoding by
// content, the cache and its reload), button states and invalidated rectangles.

// The kit first: GLib's TRUE and FALSE macros would break the Win32 types.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>

#include "KitCanvas.h"
#include "support/BlankPng.h"

namespace kit_test {
namespace {

class PaintingTest : public ::testing::Test {
 protected:
  ScopedFolder m_folder;
};

TEST_F(PaintingTest, LaterSiblingsPaintOverEarlierOnesAndHiddenContainersHideTheirDescendants) {
  // A red label spans x 0..30 and a green one spans x 20..50, so x 20..30 is drawn by both. The
  // hidden container sits at y 20..40, which is over the blue background.
  Layout layout(
      uR"(<Window size="60,40"><VerticalLayout bkcolor="#FF0000FF">
      <Label float="true" pos="0,0,30,20" bkcolor="#FFFF0000" />
      <Label float="true" pos="20,0,50,20" bkcolor="#FF00FF00" />
      <VerticalLayout name="hidden" float="true" visible="false" pos="0,20,60,40">
        <Label float="true" pos="0,0,60,20" bkcolor="#FFFF0000" />
      </VerticalLayout>
    </VerticalLayout></Window>)");
  Canvas canvas(60, 40);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(5, 5), kRed);
  // x=25 lies in both labels, and the green one comes second in the markup.
  EXPECT_EQ(canvas.Pixel(25, 5), kGreen);  // the overlap shows the later sibling
  // x=55 is past both labels, so only the container's blue background is there.
  EXPECT_EQ(canvas.Pixel(55, 5), kBlue);
  EXPECT_EQ(canvas.Pixel(30, 30), kBlue);  // the hidden container's child draws nothing

  // Making the container visible again is enough for its child to draw on the next Paint; nothing
  // is rebuilt.
  layout.Find(u"hidden")->SetVisible(true);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(30, 30), kRed);
}

TEST_F(PaintingTest, WhatAnOpaqueLaterSiblingCoversIsNotPaintedAndATranslucentOneShowsIt) {
  WritePng("under.png", 4, 4, kRed);
  WritePng("cover.png", 4, 4, kGreen);
  Layout layout(
      uR"(<Window size="40,20"><VerticalLayout>
      <Label float="true" pos="0,0,20,20" bkimage="under.png" />
      <Label float="true" pos="0,0,20,20" bkimage="cover.png" />
      <Label float="true" pos="20,0,40,20" bkcolor="#FFFF0000" />
      <Label float="true" pos="20,0,40,20" bkcolor="#800000FF" />
    </VerticalLayout></Window>)");
  Canvas canvas(40, 20);
  canvas.Paint(layout.Manager());
  // cover.png is opaque and fully overlaps under.png, so only green shows.
  EXPECT_EQ(canvas.Pixel(10, 10), kGreen);
  // A picture from disk is known to be opaque once it is decoded: from then on what it covers is
  // not drawn.
  const auto decodes = layout.Manager().GetPictures().GetStats().decodes;
  layout.Manager().GetPictures().Remove("under.png");
  canvas.Paint(layout.Manager());
  EXPECT_EQ(layout.Manager().GetPictures().GetStats().decodes, decodes) << "under.png is hidden";
  // Opaque red under blue with alpha 0x80 mixes to about 0x7F red and 0x80 blue. Both are above
  // the 0x60 bound, so each layer is shown to contribute.
  std::uint32_t blend = canvas.Pixel(30, 10);
  EXPECT_GT((blend >> 16) & 0xFF, 0x60u);
  EXPECT_GT(blend & 0xFF, 0x60u);
}

TEST_F(PaintingTest, PicturesAreStretchedOverTheControlUnlessADestRectangleIsGiven) {
  // The two colours split the picture: x 13 is red and x 27 is blue once it is stretched over the
  // 40-wide label.
  WritePng("split.png", 4, 4, kRed, kBlue);
  Layout layout(
      uR"(<Window size="100,40"><VerticalLayout>
      <Label float="true" pos="0,0,40,20" bkimage="split.png" />
      <Button float="true" pos="50,0,100,40" normalimage="file='split.png' dest='10,5,30,15'" />
    </VerticalLayout></Window>)");
  Canvas canvas(100, 40);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(2, 10), kRed);
  EXPECT_EQ(canvas.Pixel(13, 10), kRed);
  EXPECT_EQ(canvas.Pixel(27, 10), kBlue);
  EXPECT_EQ(canvas.Pixel(38, 10), kBlue);
  // dest is relative to the button: x 60..80, y 5..15, nothing outside it.
  EXPECT_EQ(canvas.Pixel(62, 10), kRed);
  EXPECT_EQ(canvas.Pixel(78, 10), kBlue);
  // Only the 20 x 10 dest area inside the button may be drawn; every other pixel of the 50 x 40
  // button must stay kNone.
  EXPECT_EQ(canvas.CountNot({50, 0, 100, 40}, kNone), 20 * 10);
}

TEST_F(PaintingTest, PicturesComeFromTheArchiveFirstAndThenFromDisk) {
  UseSkinArchive();
  // A file on disk under an archive entry's name loses to the entry.
  WritePng("exit/exitbg.png", 240, 241, kRed);
  WritePng("only-on-disk.png", 10, 10, kGreen);
  Layout layout(
      uR"(<Window size="40,20"><VerticalLayout>
      <Label name="a" float="true" pos="0,0,20,20" bkimage="exit/exitbg.png" />
      <Label name="b" float="true" pos="20,0,40,20" />
    </VerticalLayout></Window>)");
  // Label b is given an absolute path, because only.png exists on disk and not in the archive.
  layout.Find(u"b")->SetBkImage((m_folder.Path() / "only-on-disk.png").u16string().c_str());
  Canvas canvas(40, 20);
  canvas.Paint(layout.Manager());
  EXPECT_NE(canvas.Pixel(10, 10), kNone);
  EXPECT_NE(canvas.Pixel(10, 10), kRed);
  EXPECT_EQ(canvas.Pixel(30, 10), kGreen);
}

TEST_F(PaintingTest, SetBkImageShowsAFileRewrittenUnderTheSameName) {
  WritePng("userhead.png", 8, 8, kRed);
  Layout layout(
      uR"(<Window size="20,20"><VerticalLayout>
      <Label name="head" float="true" pos="0,0,20,20" bkimage="userhead.png" />
    </VerticalLayout></Window>)");
  Canvas canvas(20, 20);
  canvas.Paint(layout.Manager());
  ASSERT_EQ(canvas.Pixel(10, 10), kRed);

  WritePng("userhead.png", 8, 8, kBlue);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(10, 10), kRed) << "a redraw uses the cached picture";
  layout.Find(u"head")->SetBkImage(u"userhead.png");
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(10, 10), kBlue);
}

// A 2x2, 24-bit BMP stored top-down (negative height): the first row in the file is the top.
void WriteTopDownBmp(const char* path, std::uint32_t top, std::uint32_t bottom) {
  std::vector<unsigned char> bytes = {'B',  'M',  70, 0, 0, 0, 0,  0, 0,    0,    54,   0,    0, 0,
                                      40,   0,    0,  0, 2, 0, 0,  0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0,
                                      24,   0,    0,  0, 0, 0, 16, 0, 0,    0,    0x13, 0x0B, 0, 0,
                                      0x13, 0x0B, 0,  0, 0, 0, 0,  0, 0,    0,    0,    0};
  // Each row holds two pixels of three bytes, lowest byte first and the top byte dropped. Two zero
  // bytes follow, padding the row from 6 to 8 bytes, since BMP rows are multiples of 4 bytes.
  for (std::uint32_t color : {top, bottom}) {
    for (int x = 0; x < 2; ++x) {
      bytes.push_back(color & 0xFF);
      bytes.push_back((color >> 8) & 0xFF);
      bytes.push_back((color >> 16) & 0xFF);
    }
    bytes.push_back(0);
    bytes.push_back(0);
  }
  // The ofstream is a temporary, so the file is closed and flushed before the function returns.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteJpeg(const char* path, std::uint32_t color) {
  // The arguments are: no alpha channel, 8 bits per sample, and 8 x 8 pixels.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 8, 8);
  // gdk_pixbuf_fill takes an RGBA value. Shifting left by 8 moves the colour's low three bytes
  // into R, G and B and drops its top byte, and the OR sets alpha to 0xFF.
  gdk_pixbuf_fill(pixbuf, (color << 8) | 0xFF);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path, "jpeg", nullptr, "quality", "100", nullptr));
  g_object_unref(pixbuf);
}

TEST_F(PaintingTest, PicturesAreDecodedByContentWhateverTheirNameSays) {
  // Each file's extension names a different format from its content: code.png is a BMP and
  // wxLogin.jpg is a PNG.
  WriteTopDownBmp("code.png", kRed, kBlue);
  WriteJpeg("userhead.jpg", kGreen);
  WritePng("wxLogin.jpg", 4, 4, kBlue);
  Layout layout(
      uR"(<Window size="60,20"><VerticalLayout>
      <Label float="true" pos="0,0,20,20" bkimage="code.png" />
      <Label float="true" pos="20,0,40,20" bkimage="userhead.jpg" />
      <Label float="true" pos="40,0,60,20" bkimage="wxLogin.jpg" />
    </VerticalLayout></Window>)");
  Canvas canvas(60, 20);
  canvas.Paint(layout.Manager());
  // The 2x2 picture is stretched to 20 x 20, so row 1 comes from the file's first row (red) and
  // row 18 from its second (blue). That only holds if the negative height is honoured.
  EXPECT_EQ(canvas.Pixel(10, 1), kRed);
  EXPECT_EQ(canvas.Pixel(10, 18), kBlue);
  // JPEG is lossy, so the channels are checked against bounds rather than exact values.
  std::uint32_t jpeg = canvas.Pixel(30, 10);
  EXPECT_LT((jpeg >> 16) & 0xFF, 16u);
  EXPECT_GT((jpeg >> 8) & 0xFF, 240u);
  EXPECT_EQ(canvas.Pixel(50, 10), kBlue);
}

TEST_F(PaintingTest, AMissingOrUndecodablePictureDrawsNothingAndIsLookedUpOnce) {
  // The file exists but holds text, so it is opened and fails to decode. later.png does not exist
  // at all yet.
  std::ofstream("broken.png") << "not a picture";
  Layout layout(
      uR"(<Window size="40,20"><VerticalLayout>
      <Label name="missing" float="true" pos="0,0,20,20" bkcolor="#FF00FF00" bkimage="later.png" />
      <Label float="true" pos="20,0,40,20" bkcolor="#FF00FF00" bkimage="broken.png" />
    </VerticalLayout></Window>)");
  Canvas canvas(40, 20);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(10, 10), kGreen);
  EXPECT_EQ(canvas.Pixel(30, 10), kGreen);

  WritePng("later.png", 4, 4, kRed);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(10, 10), kGreen) << "the failed look-up is remembered";
  // The count is 1 because the missing later.png is never decoded. Only broken.png is attempted,
  // and its failure is also remembered across the second paint.
  EXPECT_EQ(layout.Manager().GetPictures().GetStats().decodes, 1u);  // broken.png, once

  layout.Find(u"missing")->SetBkImage(u"later.png");
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(10, 10), kRed);
}

// Pictures come from servers too: one whose header claims more pixels than a 4096 x 4096 one is
// refused before its pixels are decoded, and shows what a picture that failed to load shows.
TEST_F(PaintingTest, APictureWithTooManyPixelsIsRefusedAsOneThatFailedToLoad) {
  struct Case {
    unsigned width, height;
    bool shown;
  } cases[] = {{4097, 4096, false}, {20000, 20, true}, {1, 30000, true}};
  for (const Case& c : cases) {
    std::ofstream("big.png", std::ios::binary) << BlankPng(c.width, c.height);
    Layout layout(
        uR"(<Window size="20,20"><VerticalLayout>
        <Label float="true" pos="0,0,20,20" bkcolor="#FF00FF00" bkimage="big.png" />
      </VerticalLayout></Window>)");
    Canvas canvas(20, 20);
    canvas.Paint(layout.Manager());
    // A shown picture paints opaque black over the label. A refused one leaves the green
    // background visible, just as a picture that failed to load does.
    EXPECT_EQ(canvas.Pixel(10, 10), c.shown ? 0xFF000000 : kGreen) << c.width << "x" << c.height;
  }
}

TEST_F(PaintingTest, PicturesAreDecodedWhenFirstDrawnAndNeverUploadedAgain) {
  WritePng("a.png", 4, 4, kRed);
  Layout layout(
      uR"(<Window size="40,20"><VerticalLayout>
      <Label float="true" pos="0,0,20,20" bkimage="a.png" />
      <Label float="true" pos="20,0,40,20" bkimage="a.png" />
    </VerticalLayout></Window>)");
  const auto& stats = layout.Manager().GetPictures().GetStats();
  EXPECT_EQ(stats.decodes, 0u) << "building the layout decodes nothing";
  Canvas canvas(40, 20);
  // Two labels share a.png and there are three paints, yet the expected result is one decode and
  // one upload in total.
  for (int i = 0; i < 3; ++i) canvas.Paint(layout.Manager());
  EXPECT_EQ(stats.decodes, 1u);
  EXPECT_EQ(stats.uploads, 1u);
}

TEST_F(PaintingTest, ButtonsDrawThePictureOfTheirState) {
  WritePng("n.png", 2, 2, kRed);
  WritePng("h.png", 2, 2, kGreen);
  WritePng("p.png", 2, 2, kBlue);
  WritePng("d.png", 2, 2, 0xFF808080);
  Layout layout(
      uR"(<Window size="20,20"><VerticalLayout>
      <Button name="b" float="true" pos="0,0,20,20" normalimage="n.png" hotimage="h.png"
              pushedimage="p.png" disabledimage="d.png" />
    </VerticalLayout></Window>)");
  Canvas canvas(20, 20);
  // Sends msg at (x,10), repaints, and returns the button's centre pixel. The button is 20 wide,
  // so x=30 is outside it.
  auto colourAfter = [&](UINT msg, int x) {
    layout.Send(msg, x, 10);
    canvas.Paint(layout.Manager());
    return canvas.Pixel(10, 10);
  };
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(10, 10), kRed);
  EXPECT_EQ(colourAfter(WM_MOUSEMOVE, 10), kGreen);
  EXPECT_EQ(colourAfter(WM_LBUTTONDOWN, 10), kBlue);
  EXPECT_EQ(colourAfter(WM_MOUSEMOVE, 30), kRed) << "pressed but dragged off";
  EXPECT_EQ(colourAfter(WM_MOUSEMOVE, 10), kBlue);
  EXPECT_EQ(colourAfter(WM_LBUTTONUP, 10), kGreen);
  layout.Find(u"b")->SetEnabled(false);
  // Once disabled, the button shows the grey picture even while hovered.
  EXPECT_EQ(colourAfter(WM_MOUSEMOVE, 11), 0xFF808080);
}

TEST_F(PaintingTest, ChangesInvalidateOnlyTheControlsRectangle) {
  Layout layout(
      uR"(<Window size="100,100"><VerticalLayout>
      <Label name="cell" float="true" pos="10,10,30,30" text="1" />
      <VerticalLayout name="hidden" float="true" visible="false" pos="50,50,90,90">
        <Label name="inner" float="true" pos="0,0,10,10" />
      </VerticalLayout>
    </VerticalLayout></Window>)");
  Canvas canvas(100, 100);
  canvas.Paint(layout.Manager());
  auto invalid = [&] { return layout.Manager().GetInvalidRect(); };
  // A full Paint leaves no invalid rectangle, so right reads 0.
  ASSERT_EQ(invalid().right, 0);

  // The invalid rectangle is exactly the cell's pos, 10,10,30,30, and not the whole window.
  layout.Find(u"cell")->SetText(u"2");
  EXPECT_EQ(invalid().left, 10);
  EXPECT_EQ(invalid().top, 10);
  EXPECT_EQ(invalid().right, 30);
  EXPECT_EQ(invalid().bottom, 30);
  canvas.Paint(layout.Manager());

  // The text is already "2", so this is no change, and inner's container is hidden. Neither call
  // may invalidate anything.
  layout.Find(u"cell")->SetText(u"2");
  layout.Find(u"inner")->SetBkColor(0xFFFF0000);
  EXPECT_EQ(invalid().right, 0) << "no change, or a change inside a hidden container";

  // Painting a rectangle leaves everything outside it untouched.
  cairo_set_source_rgb(canvas.Cr(), 0, 1, 0);
  cairo_paint(canvas.Cr());
  canvas.Paint(layout.Manager(), {10, 10, 30, 30});
  EXPECT_EQ(canvas.Pixel(40, 40), kGreen);
  // Inside the given rectangle the green has been replaced, so (20,20) reads kNone.
  EXPECT_EQ(canvas.Pixel(20, 20), kNone);
}

}  // namespace
}  // namespace kit_test
