// The second baseline of the first-frame and memory figures: a bare GTK3 window of the pop-up's
// size that shows the Chinese texts of the pop-up's first frame in plain labels, at their places
// and in the layout's fonts (the face the layout names, which fontconfig resolves to the installed
// CJK font, at the layout's pixel sizes), over the title bar's colour. So it loads fonts and
// shapes text as the pop-up does. It prints "first-frame" once its first frame is drawn, then
// waits to be killed.

#include <gtk/gtk.h>

#include <cstdio>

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
  cairo_set_source_rgb(cr, 0.31, 0.58, 0.93);
  cairo_rectangle(cr, 0, 0, 384, 40);
  cairo_fill(cr);
  return FALSE;  // the labels draw above
}

gboolean AfterDraw(GtkWidget*, cairo_t*, gpointer) {
  static bool first = true;
  if (first) {
    first = false;
    std::printf("first-frame\n");
    std::fflush(stdout);
  }
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 384, 480);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  for (const Text& text : kTexts) gtk_fixed_put(GTK_FIXED(fixed), MakeLabel(text), text.x, text.y);
  g_signal_connect(fixed, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect_after(window, "draw", G_CALLBACK(AfterDraw), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
