#pragma once
// For the kit only: the GTK widgets behind one of our windows, so that a hosted control (the
// browser) can be placed inside the window. Program code never includes this.

#include "Types.h"

typedef struct _GtkWidget GtkWidget;

// The GtkFixed that fills the window's client area, or null for a handle that is not ours.
GtkWidget* GetWindowFixedContainer(HWND hwnd);
