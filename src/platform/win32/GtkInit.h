#pragma once
// Inside the layer: GTK is initialised on demand, on the UI thread, by the first call that needs
// a window. False when no display can be opened.

bool EnsureGtk();
bool GtkIsInitialised();
