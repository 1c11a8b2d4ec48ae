/*
 * Calls gtk_init_check at most once and remembers its outcome, so a failure is never retried.
 */
#include "GtkInit.h"

#include <gtk/gtk.h>

namespace {
int g_state = 0;  // 0 untried, 1 ready, -1 failed
}

bool EnsureGtk() {
  if (g_state == 0) g_state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  return g_state == 1;
}

bool GtkIsInitialised() { return g_state == 1; }
