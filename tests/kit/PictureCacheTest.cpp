// The picture cache's bound: pictures that no shown control draws go once it holds too many
// bytes, and come back as they were; shown pictures stay; a picture shown much smaller than its
// size is decoded at the size shown, and again when it is shown larger; a file that gave no
// picture and later gives one is a picture like any other.

#include <cairo.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "KitCanvas.h"
#include "support/BlankPng.h"

namespace kit_test {
namespace {

constexpr std::size_t kBound = PictureCache::kByteBound;
constexpr int kLarge = 1024;  // a picture of 4 MiB decoded
constexpr std::size_t kLargeBytes = std::size_t{kLarge} * kLarge * 4;

// An opaque picture of random colours, so that any change in how it is drawn shows.
void WriteNoisePng(const std::string& path, int width, int height, unsigned seed) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(surface);
  std::mt19937 random(seed);
  auto* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] =
          0xFF000000 | (random() & 0xFFFFFF);
  cairo_surface_mark_dirty(surface);
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

std::vector<std::uint32_t> Pixels(const Canvas& canvas, const RECT& rc) {
  std::vector<std::uint32_t> pixels;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) pixels.push_back(canvas.Pixel(x, y));
  return pixels;
}

class PictureCacheTest : public ::testing::Test {
 protected:
  ScopedFolder m_folder;
};

// The window shows a small picture in "kept" beside "large", a label of the large pictures'
// size that each step gives a new picture of its own.
TEST_F(PictureCacheTest, ManyLargePicturesStayWithinTheBoundAndAShownPictureIsNeverLetGo) {
  WriteNoisePng("kept.png", 20, 20, 1);
  Layout layout(
      uR"(<Window size="1044,1024"><VerticalLayout>
      <Button name="kept" float="true" pos="0,0,20,20" normalimage="kept.png" />
      <Label name="large" float="true" pos="20,0,1044,1024" />
    </VerticalLayout></Window>)");
  PictureCache& cache = layout.Manager().GetPictures();
  Canvas canvas(1044, 1024);
  canvas.Paint(layout.Manager());
  // From now on only the large label is repainted: kept.png is the least recently drawn.
  const RECT large = layout.Find(u"large")->GetPos();
  const int count = static_cast<int>(kBound / kLargeBytes) * 2 + 2;
  for (int i = 0; i < count; ++i) {
    const std::string name = "large" + std::to_string(i) + ".png";
    std::ofstream(name, std::ios::binary) << BlankPng(kLarge, kLarge);
    layout.Find(u"large")->SetBkImage(std::u16string(name.begin(), name.end()).c_str());
    canvas.Paint(layout.Manager(), large);
    ASSERT_LE(cache.Bytes(), kBound) << "after " << i + 1 << " pictures";
    ASSERT_EQ(canvas.Pixel(500, 500), 0xFF000000u);
  }
  EXPECT_GE(cache.Bytes(), kLargeBytes) << "the picture shown stays";
  EXPECT_GT(cache.GetStats().evictions, 0u);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(cache.GetStats().decodes, static_cast<size_t>(count) + 1)
      << "kept.png, shown throughout, was never decoded again";
}

TEST_F(PictureCacheTest, ShownPicturesStayEvenWhenTogetherTheyPassTheBound) {
  // Translucent, so that each is drawn through the others.
  const int count = static_cast<int>(kBound / kLargeBytes) + 2;
  std::u16string labels;
  for (int i = 0; i < count; ++i) {
    const char letter = static_cast<char>('a' + i);
    WritePng(std::string("t") + letter + ".png", kLarge, kLarge, 0x20000000u + i);
    labels += u"<Label float=\"true\" pos=\"0,0,1024,1024\" bkimage=\"t" +
              std::u16string(1, static_cast<char16_t>(letter)) + u".png\" />";
  }
  Layout layout(u"<Window size=\"1024,1024\"><VerticalLayout>" + labels +
                u"</VerticalLayout></Window>");
  Canvas canvas(kLarge, kLarge);
  canvas.Paint(layout.Manager());
  canvas.Paint(layout.Manager());
  const PictureCache& cache = layout.Manager().GetPictures();
  EXPECT_EQ(cache.Bytes(), count * kLargeBytes);
  EXPECT_EQ(cache.GetStats().decodes, static_cast<size_t>(count));
  EXPECT_EQ(cache.GetStats().evictions, 0u);
}

TEST_F(PictureCacheTest, APictureLetGoAndDrawnAgainPaintsTheSamePixels) {
  WriteNoisePng("noise.png", 64, 64, 7);
  std::ofstream("large.png", std::ios::binary) << BlankPng(kLarge, kLarge);
  // noise.png at its own size and stretched to more than half of it.
  Layout layout(
      uR"(<Window size="1024,1024"><VerticalLayout>
      <VerticalLayout name="noise" float="true" pos="0,0,200,64">
        <Label float="true" pos="0,0,64,64" bkimage="noise.png" />
        <Label float="true" pos="100,0,140,40" bkimage="noise.png" />
      </VerticalLayout>
      <VerticalLayout name="large" float="true" visible="false" pos="0,0,1024,1024" />
    </VerticalLayout></Window>)");
  Canvas canvas(kLarge, kLarge);
  canvas.Paint(layout.Manager());
  const RECT shown{0, 0, 200, 64};
  const std::vector<std::uint32_t> before = Pixels(canvas, shown);

  // Only the large pictures are shown now, enough of them to push noise.png out.
  layout.Find(u"noise")->SetVisible(false);
  auto* large = layout.Find<CContainerUI>(u"large");
  large->SetVisible(true);
  const PictureCache& cache = layout.Manager().GetPictures();
  for (int i = 0; cache.GetStats().evictions == 0 && i < 20; ++i) {
    const std::string name = "large" + std::to_string(i) + ".png";
    std::filesystem::copy_file("large.png", name);
    large->SetBkImage(std::u16string(name.begin(), name.end()).c_str());
    canvas.Paint(layout.Manager());
  }
  ASSERT_GT(cache.GetStats().evictions, 0u);
  const size_t decodes = cache.GetStats().decodes;

  large->SetVisible(false);
  layout.Find(u"noise")->SetVisible(true);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(cache.GetStats().decodes, decodes + 1) << "noise.png was let go, and read again";
  EXPECT_EQ(Pixels(canvas, shown), before);
}

// What the pictures' stretch drew before they could be decoded smaller: the whole picture
// scaled by cairo, as the kit draws a picture shown nearer its own size.
std::vector<std::uint32_t> StretchedByCairo(const std::string& path, int width, int height) {
  cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(target);
  cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(picture),
              static_cast<double>(height) / cairo_image_surface_get_height(picture));
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back(reinterpret_cast<const std::uint32_t*>(
          cairo_image_surface_get_data(target) + y * cairo_image_surface_get_stride(target))[x]);
  cairo_surface_destroy(target);
  cairo_surface_destroy(picture);
  return pixels;
}

TEST_F(PictureCacheTest, APictureShownAtItsSizeOrNearItIsDrawnFromItsWholeDecode) {
  WriteNoisePng("noise.png", 64, 48, 3);
  const RECT shown[] = {{0, 0, 64, 48}, {100, 0, 140, 30}, {200, 0, 264, 25}};
  Layout layout(
      uR"(<Window size="300,50"><VerticalLayout>
      <Label float="true" pos="0,0,64,48" bkimage="noise.png" />
      <Label float="true" pos="100,0,140,30" bkimage="noise.png" />
      <Label float="true" pos="200,0,264,25" bkimage="noise.png" />
    </VerticalLayout></Window>)");
  Canvas canvas(300, 50);
  canvas.Paint(layout.Manager());
  for (const RECT& rc : shown) {
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    EXPECT_EQ(Pixels(canvas, rc), StretchedByCairo("noise.png", width, height))
        << width << "x" << height;
  }
  EXPECT_EQ(layout.Manager().GetPictures().GetStats().decodes, 1u);
}

TEST_F(PictureCacheTest, APictureShownMuchSmallerIsDecodedSmallAndAgainWhenShownLarger) {
  WritePng("split.png", 2048, 2048, kRed, kBlue);
  Layout layout(
      uR"(<Window size="400,300"><VerticalLayout>
      <Label name="cell" float="true" pos="0,0,110,110" bkimage="split.png" />
      <Label name="detail" float="true" visible="false" pos="100,0,400,300" bkimage="split.png" />
    </VerticalLayout></Window>)");
  const PictureCache& cache = layout.Manager().GetPictures();
  Canvas canvas(400, 300);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(cache.Bytes(), 110u * 110 * 4) << "decoded at the cell's size, not at 16 MiB";
  EXPECT_EQ(canvas.Pixel(5, 55), kRed);
  EXPECT_EQ(canvas.Pixel(104, 55), kBlue);

  layout.Find(u"cell")->SetVisible(false);
  layout.Find(u"detail")->SetVisible(true);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(cache.GetStats().decodes, 2u) << "decoded again for the larger size";
  EXPECT_EQ(cache.Bytes(), 300u * 300 * 4);
  EXPECT_EQ(canvas.Pixel(105, 150), kRed);
  EXPECT_EQ(canvas.Pixel(395, 150), kBlue);

  // Smaller again: stretched from what is decoded, not decoded a third time.
  layout.Find(u"cell")->SetVisible(true);
  layout.Find(u"detail")->SetVisible(false);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(cache.GetStats().decodes, 2u);
  EXPECT_EQ(canvas.Pixel(5, 55), kRed);
  EXPECT_EQ(canvas.Pixel(104, 55), kBlue);
}

// A file that gave no picture, written again in place with its size and time kept, gives its
// picture once it is set again; from then on it is cached as any picture is.
TEST_F(PictureCacheTest, APictureThatFailedAndLaterDecodesIsAnOrdinaryPicture) {
  WritePng("split.png", 2048, 2048, kRed, kBlue);
  std::string png;
  {
    std::ifstream file("split.png", std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::string broken = png;
  broken[1] = 'X';  // no picture's signature
  std::ofstream("split.png", std::ios::binary) << broken;
  const auto written = std::filesystem::last_write_time("split.png");
  Layout layout(
      uR"(<Window size="400,300"><VerticalLayout>
      <Label name="cell" float="true" pos="0,0,110,110" bkimage="split.png" />
      <Label name="detail" float="true" visible="false" pos="100,0,400,300" bkimage="split.png" />
      <Label name="other" float="true" pos="0,200,20,220" />
    </VerticalLayout></Window>)");
  const PictureCache& cache = layout.Manager().GetPictures();
  Canvas canvas(400, 300);
  canvas.Paint(layout.Manager());
  ASSERT_EQ(canvas.Pixel(5, 55), kNone);

  std::ofstream("split.png", std::ios::binary) << png;
  std::filesystem::last_write_time("split.png", written);
  layout.Find(u"cell")->SetBkImage(u"split.png");
  canvas.Paint(layout.Manager());
  EXPECT_EQ(canvas.Pixel(5, 55), kRed);
  EXPECT_EQ(canvas.Pixel(104, 55), kBlue);
  EXPECT_EQ(cache.Bytes(), 110u * 110 * 4) << "decoded at the size shown";

  layout.Find(u"cell")->SetVisible(false);
  layout.Find(u"detail")->SetVisible(true);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(cache.Bytes(), 300u * 300 * 4) << "decoded again for the larger size";
  EXPECT_EQ(canvas.Pixel(105, 150), kRed);
  EXPECT_EQ(canvas.Pixel(395, 150), kBlue);

  // One name more without a picture than are remembered: one of them goes, not the picture.
  layout.Find(u"detail")->SetVisible(false);
  CControlUI* other = layout.Find(u"other");
  for (std::size_t i = 0; i <= PictureCache::kFailedKept; ++i) {
    const std::string name = "missing" + std::to_string(i) + ".png";
    other->SetBkImage(std::u16string(name.begin(), name.end()).c_str());
    canvas.Paint(layout.Manager());
  }
  const size_t decodes = cache.GetStats().decodes;
  layout.Find(u"detail")->SetVisible(true);
  canvas.Paint(layout.Manager());
  EXPECT_EQ(cache.GetStats().decodes, decodes) << "split.png was kept";
  EXPECT_EQ(canvas.Pixel(105, 150), kRed);
}

}  // namespace
}  // namespace kit_test
