// Text in the layout's fonts: Chinese glyphs through the fallback font, opaque colours, line
// breaks, ellipsis and measuring.

#include <pango/pango.h>

#include <algorithm>

#include "KitCanvas.h"

namespace kit_test {
namespace {

// Font 0 is the size-12 default and font 1 the size-16 bold one, so a control with font="1" is
// drawn in the larger bold face.
const char16_t kFonts[] =
    uR"(<Font face="微软雅黑" size="12" default="true" /><Font face="微软雅黑" size="16" bold="true" />)";

// Every control sits on an opaque white 200 x 60 window, so any pixel other than 0xFFFFFFFF was
// drawn by a control.
std::u16string Window(const std::u16string& controls) {
  return u"<Window size=\"200,60\">" + std::u16string(kFonts) +
         u"<VerticalLayout bkcolor=\"#FFFFFFFF\">" + controls + u"</VerticalLayout></Window>";
}

// Tolerant of smoothed glyph edges: the red byte above 200, green and blue under 100, and the top
// (alpha) byte ignored; 0xFFFF0000 passes and 0xFF808080 fails.
bool IsReddish(std::uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 100 && (pixel & 0xFF) < 100;
}

// The text colour's alpha byte is 00, yet the glyphs must still show as red, and so be painted
// opaque.
TEST(TextTest, ChineseTextDrawsInItsColourOpaqueWhateverTheAlphaByte) {
  Layout layout(Window(
      uR"(<Label name="t" float="true" pos="0,0,200,30" text="恭喜您中奖！" font="1" textcolor="#00FF0000" />)"));
  Canvas canvas(200, 60);
  canvas.Paint(layout.Manager());
  int reddish = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) reddish += IsReddish(canvas.Pixel(x, y));
  EXPECT_GT(reddish, 40);
  // The white band from y 30 to 60 lies below the label's rectangle and must stay untouched.
  EXPECT_EQ(canvas.CountNot({0, 30, 200, 60}, 0xFFFFFFFF), 0) << "nothing outside the label";
}

TEST(TextTest, AButtonsTextTakesTheColourOfItsState) {
  Layout layout(
      Window(uR"(<Button name="b" float="true" pos="0,0,60,30" font="1" text="登录"
      textcolor="#FF000000" hottextcolor="#FFFF0000" pushedtextcolor="#FF0000FF" />)"));
  Canvas canvas(200, 60);
  // Each count paints again first, so it reflects the button's state after the last message.
  auto count = [&](std::uint32_t want) {
    canvas.Paint(layout.Manager());
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) n += canvas.Pixel(x, y) == want;
    return n;
  };
  EXPECT_GT(count(0xFF000000), 10);
  // (30, 15) is inside the button's 0..60 by 0..30 rectangle, so the move makes it hot; no black
  // pixel may be left from the normal colour.
  layout.Send(WM_MOUSEMOVE, 30, 15);
  EXPECT_GT(count(0xFFFF0000), 10);
  EXPECT_EQ(count(0xFF000000), 0);
  // Pressing switches to the pushed colour, and the hot colour must be gone entirely.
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
  // Two lines broken at CR LF are at least twice one line's height, with 2 pixels of slack for
  // rounding.
  EXPECT_GE(two.cy, 2 * one.cy - 2);
  // "wide" uses font 1, the larger bold face, on the same text.
  EXPECT_GT(wide.cx, one.cx);

  auto* label = layout.Find<CLabelUI>(u"one");
  label->SetText(u"1234.90");
  // The size must be measured anew from the new text, not from a cached one.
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

// A label lays out only what its rectangle can show of a long text (a server's name of a MiB):
// what it shows, ellipsis included, is what it shows of a start of the text that already
// overflows it, laid out whole, and it fills the rectangle. In the large rectangle the start is
// longer than the first cut that is tried: only a cut that is tried further fills it.
TEST(TextTest, ALongTextShowsWhatItsOverflowingStartShows) {
  // Each piece is 12 UTF-16 units, and the tail is at least 512 Ki units, about a MiB of text.
  std::u16string tail;
  while (tail.size() < 512 * 1024) tail += u"不锈钢家庭装 Steel";
  std::u16string tailWithLineEnds;
  while (tailWithLineEnds.size() < 512 * 1024) tailWithLineEnds += u"不锈钢家庭装\r\n";
  struct Case {
    const char16_t* look;
    const char16_t* pos;
    int startRepeats;  // of a 7-character piece
    bool lineEnds;     // also a tail with line ends
  } cases[] = {
      {u"multiline=\"true\" endellipsis=\"true\"", u"10,5,120,37", 30, true},
      {u"multiline=\"true\" endellipsis=\"true\"", u"0,0,384,470", 200, true},
      {u"multiline=\"true\"", u"10,5,120,37", 30, true},
      {u"multiline=\"true\"", u"0,0,384,470", 200, true},
      {u"endellipsis=\"true\"", u"10,5,120,37", 30, false},
      {u"endellipsis=\"true\" align=\"center\" valign=\"vcenter\"", u"42,14,92,25", 30, false},
      {u"align=\"left\"", u"10,5,120,37", 30, false},
  };
  for (const Case& row : cases) {
    const std::u16string look = row.look, pos = row.pos;
    SCOPED_TRACE(std::string(look.begin(), look.end()) + " " + std::string(pos.begin(), pos.end()));
    // The window is 384 x 480, the same as both canvases, so they can be compared pixel by pixel.
    Layout layout(u"<Window size=\"384,480\">" + std::u16string(kFonts) +
                  u"<VerticalLayout bkcolor=\"#FFFFFFFF\"><Label name=\"t\" float=\"true\" pos=\"" +
                  pos + u"\" textcolor=\"#FF000000\" " + look + u" /></VerticalLayout></Window>");
    auto* text = layout.Find<CLabelUI>(u"t");
    std::u16string start;
    for (int i = 0; i < row.startRepeats; ++i) start += u"加厚保温杯 5";
    Canvas whole(384, 480), cut(384, 480);
    // "whole" is painted with only the start, which is short enough to lay out in full.
    text->SetText(start.c_str());
    whole.Paint(layout.Manager());
    const RECT rc = text->GetPos();
    // A line's height at most, within the control (a small one is all last line).
    const RECT lastLine{rc.left, std::max(rc.top, rc.bottom - 30), rc.right, rc.bottom};
    // Ink in the last line shows that the start alone already fills the rectangle, which the
    // comparison needs.
    ASSERT_GT(whole.CountNot(lastLine, 0xFFFFFFFF), 0) << "the start overflows";
    std::vector<std::u16string> longTexts{start + tail};
    if (row.lineEnds) longTexts.push_back(start + tailWithLineEnds);
    for (const std::u16string& longText : longTexts) {
      text->SetText(longText.c_str());
      cut.Paint(layout.Manager());
      int differ = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 384; ++x) differ += whole.Pixel(x, y) != cut.Pixel(x, y);
      // Start plus a MiB tail must draw exactly the pixels of the start alone.
      EXPECT_EQ(differ, 0);
      EXPECT_GT(cut.CountNot(lastLine, 0xFFFFFFFF), 0) << "the rectangle is filled";
    }
  }
}

TEST(TextTest, AKeptLayoutFollowsTheFontOptionsOfTheContextItIsPaintedOn) {
  Layout layout(Window(
      uR"(<Label name="t" float="true" pos="0,0,200,30" text="恭喜您中奖" textcolor="#FF000000" />)"));
  Canvas canvas(200, 60);
  // Black text on white gives other colours only where glyph edges are smoothed.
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
  // The options are set on the canvas's cairo context, and the label's kept layout must pick them
  // up at the next paint.
  cairo_set_font_options(canvas.Cr(), options);
  EXPECT_EQ(greyPixels(), 0) << "the same text, laid out anew without smoothing";
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_font_options(canvas.Cr(), options);
  EXPECT_GT(greyPixels(), 0);
  cairo_font_options_destroy(options);
}

// Matches GLib's log handler signature; the user data points to the int that is counted.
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
  // Counts Pango warnings and criticals, so any size that reaches Pango out of range would show up
  // here.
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
    // An absolute size is in Pango units, pixels times PANGO_SCALE.
    EXPECT_EQ(pango_font_description_get_size(description), c.pixels * PANGO_SCALE);
  }
  // The handler is removed before the check, so the counter is no longer written to once this test
  // ends.
  g_log_remove_handler("Pango", handler);
  EXPECT_EQ(warnings, 0);
}

}  // namespace
}  // namespace kit_test
