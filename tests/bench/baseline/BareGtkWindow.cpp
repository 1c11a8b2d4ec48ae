// The baseline of the first-frame figures: a bare GTK3 window of the pop-up's size that paints
// one rectangle. It prints "first-frame" once its first frame is drawn, then waits to be killed.

#include <gtk/gtk.h>

#include <cstdio>

namespace {

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer) {
  static bool first = true;
  cairo_set_source_rgb(cr, 0.31, 0.58, 0.93);
  cairo_rectangle(cr, 0, 0, 384, 40);
  cairo_fill(cr);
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
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
