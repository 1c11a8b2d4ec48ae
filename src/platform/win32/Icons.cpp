/*
 * Turns an ICON resource into a GdkPixbuf through a pixbuf loader and caches it under the name
 * pointer itself. The same pointer then returns the same pixbuf without decoding again; failures
 * are not cached.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <map>

#include "Resources.h"
#include "Window.h"

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  static std::map<LPCWSTR, GdkPixbuf*> loaded;
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  HRSRC resource = FindResourceW(static_cast<HMODULE>(instance), name, u"ICON");
  const DWORD size = SizeofResource(nullptr, resource);
  if (!resource || size == 0) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(
          loader, static_cast<const guchar*>(LockResource(LoadResource(nullptr, resource))), size,
          nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The extra reference keeps the pixbuf alive after the loader that owns it is released below.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  if (pixbuf) loaded[name] = pixbuf;
  return pixbuf;
}
