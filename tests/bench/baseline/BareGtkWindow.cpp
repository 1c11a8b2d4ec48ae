// The baseline of the first-frame figures: a bare GTK3 window of the pop-up's size that paints
// one rectangle. It prints "first-frame" once its first frame is drawn, then waits to be killed.

#include "BaselineWindow.h"

namespace {

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer) {
  PaintTitleBar(cr);
  ReportFirstFrame();
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = NewBaselineWindow();
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), nullptr);
  return RunBaselineWindow(window);
}
