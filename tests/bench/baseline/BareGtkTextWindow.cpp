// The second baseline of the first-frame and memory figures: a bare GTK3 window of the pop-up's
// size that shows the Chinese texts of the pop-up's first frame in plain labels, at their places
// and in the layout's fonts (the face the layout names, which fontconfig resolves to the installed
// CJK font, at the layout's pixel sizes), over the title bar's colour. So it loads fonts and
// shapes text as the pop-up does. It prints "first-frame" once its first frame is drawn, then
// waits to be killed.

#include "BaselineWindow.h"

namespace {

struct Text {
  const char* utf8;
  int x, y;
  int pixels;
  bool underline;
};

// The title bar's texts, the link below the goods and the page numbers.
constexpr Text kTexts[] = {
    {"点击登录", 42, 14, 12, false},
    {"查询话费余额", 124, 14, 12, false},
    {"如何获取抽奖机会", 260, 13, 12, true},
    {"商品不够，前往官网购买~", 8, 463, 11, true},
    {"1", 234, 463, 9, false},
    {"2", 260, 463, 9, false},
    {"3", 286, 463, 9, false},
    {"4", 312, 463, 9, false},
    {"5", 338, 463, 9, false},
};

GtkWidget* MakeLabel(const Text& text) {
  GtkWidget* label = gtk_label_new(text.utf8);
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_family_new("微软雅黑"));
  pango_attr_list_insert(attrs, pango_attr_size_new_absolute(text.pixels * PANGO_SCALE));
  pango_attr_list_insert(attrs, pango_attr_language_new(pango_language_from_string("zh-cn")));
  if (text.underline)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  gtk_label_set_attributes(GTK_LABEL(label), attrs);
  pango_attr_list_unref(attrs);
  return label;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  PaintTitleBar(cr);
  return FALSE;  // the labels draw above
}

gboolean AfterDraw(GtkWidget*, cairo_t*, gpointer) {
  ReportFirstFrame();
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = NewBaselineWindow();
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  for (const Text& text : kTexts) gtk_fixed_put(GTK_FIXED(fixed), MakeLabel(text), text.x, text.y);
  g_signal_connect(fixed, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect_after(window, "draw", G_CALLBACK(AfterDraw), nullptr);
  return RunBaselineWindow(window);
}
