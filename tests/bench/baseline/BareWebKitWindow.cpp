// The baseline of the web window's first-opening figure: a bare GTK3 window of the web window's
// size with a default WebKitWebView. It prints "ready" once GTK is up; on a line from standard
// input it loads WebKit (as the pop-up does on its first opening, so that both pay for it), makes
// the window and loads the URL it was given; then waits to be killed. With --preloaded, WebKit is
// loaded before "ready", as a program linked with it would have it.

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

using NewViewFn = GtkWidget* (*)();
using LoadUriFn = void (*)(void* view, const char* uri);

void* g_webkit = nullptr;

bool LoadWebKit() {
  if (!g_webkit) g_webkit = dlopen("libwebkit2gtk-4.1.so.0", RTLD_NOW | RTLD_LOCAL);
  return g_webkit != nullptr;
}

gboolean OnInput(GIOChannel*, GIOCondition, gpointer url) {
  if (!LoadWebKit()) return G_SOURCE_REMOVE;
  auto newView = reinterpret_cast<NewViewFn>(dlsym(g_webkit, "webkit_web_view_new"));
  auto loadUri = reinterpret_cast<LoadUriFn>(dlsym(g_webkit, "webkit_web_view_load_uri"));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 720, 480);
  gtk_window_move(GTK_WINDOW(window), 380, 100);
  GtkWidget* view = newView();
  gtk_container_add(GTK_CONTAINER(window), view);
  loadUri(view, static_cast<const char*>(url));
  gtk_widget_show_all(window);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [--preloaded]\n", argv[0]);
    return 1;
  }
  if (argc > 2 && std::strcmp(argv[2], "--preloaded") == 0 && !LoadWebKit()) return 1;
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN, OnInput, argv[1]);
  std::printf("ready\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
