#pragma once
// What the bare baseline windows share: an undecorated top-level of the pop-up's size that ends
// the program when it goes, and the line that tells their first frame is drawn.

#include <gtk/gtk.h>

#include <cstdio>

inline GtkWidget* NewBaselineWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 384, 480);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  return window;
}

// Shows the window and runs GTK's loop until the program is killed.
inline int RunBaselineWindow(GtkWidget* window) {
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

// The pop-up's title bar: a 384 x 40 band of its colour.
inline void PaintTitleBar(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.31, 0.58, 0.93);
  cairo_rectangle(cr, 0, 0, 384, 40);
  cairo_fill(cr);
}

// Prints "first-frame" the first time it is called.
inline void ReportFirstFrame() {
  static bool first = true;
  if (!first) return;
  first = false;
  std::printf("first-frame\n");
  std::fflush(stdout);
}
