// Text in the layout's fonts: Chinese glyphs through the fallback font, opaque colours, line
// breaks, ellipsis and measuring.

#include <pango/pango.h>

#include "KitCanvas.h"

namespace kit_test {
namespace {

const char16_t kFonts[] =
    uR"(<Font face="微软雅黑" size="12" default="true" /><Font face="微软雅黑" size="16" bold="true" />)";

std::u16string Window(const std::u16string& controls) {
  return u"<Window size=\"200,60\">" + std::u16string(kFonts) +
         u"<VerticalLayout bkcolor=\"#FFFFFFFF\">" + controls + u"</VerticalLayout></Window>";
}

bool IsReddish(std::uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 100 && (pixel & 0xFF) < 100;
}

TEST(TextTest, ChineseTextDrawsInItsColourOpaqueWhateverTheAlphaByte) {
  Layout layout(Window(
      uR"(<Label name="t" float="true" pos="0,0,200,30" text="恭喜您中奖！" font="1" textcolor="#00FF0000" />)"));
  Canvas canvas(200, 60);
  canvas.Paint(layout.Manager());
  int reddish = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) reddish += IsReddish(canvas.Pixel(x, y));
  EXPECT_GT(reddish, 40);
  EXPECT_EQ(canvas.CountNot({0, 30, 200, 60}, 0xFFFFFFFF), 0) << "nothing outside the label";
}

TEST(TextTest, AButtonsTextTakesTheColourOfItsState) {
  Layout layout(
      Window(uR"(<Button name="b" float="true" pos="0,0,60,30" font="1" text="登录"
      textcolor="#FF000000" hottextcolor="#FFFF0000" pushedtextcolor="#FF0000FF" />)"));
  Canvas canvas(200, 60);
  auto count = [&](std::uint32_t want) {
    canvas.Paint(layout.Manager());
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) n += canvas.Pixel(x, y) == want;
    return n;
  };
  EXPECT_GT(count(0xFF000000), 10);
  layout.Send(WM_MOUSEMOVE, 30, 15);
  EXPECT_GT(count(0xFFFF0000), 10);
  EXPECT_EQ(count(0xFF000000), 0);
  layout.Send(WM_LBUTTONDOWN, 30, 15);
  EXPECT_GT(count(0xFF0000FF), 10);
  EXPECT_EQ(count(0xFFFF0000), 0);
}

TEST(TextTest, MeasuresTextAndBreaksLinesAtCrLfInMultiLineLabels) {
  Layout layout(
      Window(uR"(<Label name="one" float="true" pos="0,0,200,60" text="14.90" />
      <Label name="two" float="true" pos="0,0,200,60" multiline="true" text="第一行&#13;&#10;第二行" />
      <Label name="wide" float="true" pos="0,0,200,60" font="1" text="14.90" />)"));
  SIZE one = layout.Find<CLabelUI>(u"one")->GetTextSize();
  SIZE two = layout.Find<CLabelUI>(u"two")->GetTextSize();
  SIZE wide = layout.Find<CLabelUI>(u"wide")->GetTextSize();
  EXPECT_GT(one.cx, 15);
  EXPECT_GE(two.cy, 2 * one.cy - 2);
  EXPECT_GT(wide.cx, one.cx);

  auto* label = layout.Find<CLabelUI>(u"one");
  label->SetText(u"1234.90");
  EXPECT_GT(label->GetTextSize().cx, one.cx) << "measured after the text is set";
}

TEST(TextTest, AnEllipsisKeepsALongTextInsideItsControl) {
  Layout layout(Window(
      uR"(<Button name="b" float="true" pos="0,0,50,20" endellipsis="true" textcolor="#FF000000"
      text="商品不够，前往官网购买商品不够，前往官网购买" />)"));
  Canvas canvas(200, 60);
  canvas.Paint(layout.Manager());
  EXPECT_GT(canvas.CountNot({0, 0, 50, 20}, 0xFFFFFFFF), 20);
  EXPECT_EQ(canvas.CountNot({50, 0, 200, 60}, 0xFFFFFFFF), 0);
}

TEST(TextTest, AKeptLayoutFollowsTheFontOptionsOfTheContextItIsPaintedOn) {
  Layout layout(Window(
      uR"(<Label name="t" float="true" pos="0,0,200,30" text="恭喜您中奖" textcolor="#FF000000" />)"));
  Canvas canvas(200, 60);
  auto greyPixels = [&] {
    canvas.Paint(layout.Manager());
    int grey = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x)
        grey += canvas.Pixel(x, y) != 0xFFFFFFFF && canvas.Pixel(x, y) != 0xFF000000;
    return grey;
  };
  ASSERT_GT(greyPixels(), 0) << "smoothed glyph edges";
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(canvas.Cr(), options);
  EXPECT_EQ(greyPixels(), 0) << "the same text, laid out anew without smoothing";
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_font_options(canvas.Cr(), options);
  EXPECT_GT(greyPixels(), 0);
  cairo_font_options_destroy(options);
}

void CountMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
  ++*static_cast<int*>(count);
}

TEST(TextTest, FontSizesAreHeldBetweenOneAndFiveHundredTwelvePixels) {
  struct Case {
    const char16_t* size;
    int pixels;
  } cases[] = {{u"2147483647", 512}, {u"513", 512},      {u"512", 512},
               {u"16", 16},          {u"1", 1},          {u"0", 1},
               {u"-7", 1},           {u"-2147483648", 1}};
  int warnings = 0;
  const guint handler = g_log_set_handler(
      "Pango", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
      CountMessage, &warnings);
  for (const Case& c : cases) {
    Layout layout(u"<Window><Font size=\"" + std::u16string(c.size) +
                  u"\" /><VerticalLayout /></Window>");
    const FontTable& fonts = layout.Manager().GetFonts();
    EXPECT_EQ(fonts.Get(0).size, c.pixels);
    const PangoFontDescription* description = fonts.Description(0);
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(description));
    EXPECT_EQ(pango_font_description_get_size(description), c.pixels * PANGO_SCALE);
  }
  g_log_remove_handler("Pango", handler);
  EXPECT_EQ(warnings, 0);
}

}  // namespace
}  // namespace kit_test
