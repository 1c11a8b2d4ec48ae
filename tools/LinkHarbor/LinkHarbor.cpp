// The stand-in host: a plain X11 window that starts the pop-up beside it, as the real host does,
// with "-pid<hex>", "-hwnd<hex>" (its own window) and "-dpi<0|1>". It prints each
// WM_POPUP_ATTACHED it receives, and it can be moved and resized from the keyboard or by
// commands on standard input, so that tests can drive it:
//   move X Y | resize W H | geometry X Y W H | left X | top Y | place X Y | hide | show | close |
//   quit
// Keys: arrows move by 10 px; Shift+arrows move the right/bottom edge; Ctrl+arrows the
// left/top edge; P sends WM_HOST_PLACE (40, 40); Q or Escape quits.
// Options: --popup PATH (default: TradeLark beside this program), --no-popup, --dpi 0|1,
//          --geometry X,Y,W,H, --retain-window (the window outlives a killed host process, so
//          that only the process's end tells the pop-up; XKillClient removes it).
// Output lines: "host 0x<window>", "popup-pid <pid>", "attached 0x<hwnd>",
//               "popup-exited <code>", "geometry X Y W H".

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ExecutableNames.h"
#include "shell/HostMessages.h"

// Passed to posix_spawn, so the pop-up inherits this program's environment, DISPLAY included.
extern char** environ;

namespace {

struct Geometry {
  int x = 200, y = 150, width = 640, height = 480;
};

// Keeps one X connection and one top-level window. It tracks the last geometry set, the pop-up's
// window learned from WM_POPUP_ATTACHED, and a closed flag; once that flag is set, Apply, Show and
// Close do nothing.
class Host {
 public:
  bool Open(const Geometry& geometry, bool retainWindow) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) return false;
    // RetainPermanent keeps the window after the connection ends, so a killed host process leaves
    // its window in place.
    if (retainWindow) XSetCloseDownMode(m_display, RetainPermanent);
    m_geometry = geometry;
    // This atom tags the ClientMessages exchanged with the pop-up; data.l[0] carries the message
    // id.
    m_atom = XInternAtom(m_display, "_WIN32_MESSAGE", False);
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), geometry.x, geometry.y,
                                   static_cast<unsigned>(geometry.width),
                                   static_cast<unsigned>(geometry.height), 0,
                                   BlackPixel(m_display, screen), 0x2E5C8A);
    XStoreName(m_display, m_window, "LinkHarbor (stand-in host)");
    XSizeHints hints{};
    // User-specified position and size ask the window manager to place the window where it is
    // given, not where it chooses.
    hints.flags = USPosition | USSize;
    hints.x = geometry.x;
    hints.y = geometry.y;
    hints.width = geometry.width;
    hints.height = geometry.height;
    XSetWMNormalHints(m_display, m_window, &hints);
    m_deleteAtom = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    // The window manager's close button then sends a ClientMessage, which HandleEvents turns into
    // Close, rather than ending the connection.
    XSetWMProtocols(m_display, m_window, &m_deleteAtom, 1);
    XSelectInput(m_display, m_window, KeyPressMask | ExposureMask | StructureNotifyMask);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
    // Printed after XSync, so a test that reads this line knows the server has already created and
    // mapped the window.
    std::printf("host 0x%lx\n", m_window);
    return true;
  }

  Window WindowId() const { return m_window; }
  const Geometry& Current() const { return m_geometry; }
  int Fd() const { return ConnectionNumber(m_display); }
  bool Closed() const { return m_closed; }

  void Apply(const Geometry& geometry) {
    if (m_closed) return;
    // Stored before the server answers, so Current reflects the request at once; ConfigureNotify
    // later overwrites only the size.
    m_geometry = geometry;
    XMoveResizeWindow(m_display, m_window, geometry.x, geometry.y,
                      static_cast<unsigned>(geometry.width),
                      static_cast<unsigned>(geometry.height));
    XSync(m_display, False);
    std::printf("geometry %d %d %d %d\n", geometry.x, geometry.y, geometry.width, geometry.height);
  }

  // Moves one edge, keeping the opposite one.
  void SetLeft(int left) {
    Geometry g = m_geometry;
    // Example: x 200 and width 640 put the right edge at 840; left 100 gives width 740. Left 830
    // gives max(20, 10) = 20, so the right edge moves out to 850 instead.
    g.width = std::max(20, g.x + g.width - left);
    g.x = left;
    Apply(g);
  }
  void SetTop(int top) {
    Geometry g = m_geometry;
    g.height = std::max(20, g.y + g.height - top);
    g.y = top;
    Apply(g);
  }

  void Place(int x, int y) {
    if (!m_popup) {
      std::printf("place-failed no pop-up\n");
      return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_popup;
    event.xclient.message_type = m_atom;
    // Format 32 carries the message id, then x and y. With an empty event mask, the event goes to
    // the client that created the pop-up's window, which is the pop-up process.
    event.xclient.format = 32;
    event.xclient.data.l[0] = WM_HOST_PLACE;
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    XSendEvent(m_display, m_popup, False, NoEventMask, &event);
    XSync(m_display, False);
    std::printf("placed %d %d\n", x, y);
  }

  void Show(bool show) {
    if (m_closed) return;
    show ? XMapWindow(m_display, m_window) : XUnmapWindow(m_display, m_window);
    XSync(m_display, False);
    std::printf("%s\n", show ? "shown" : "hidden");
  }

  void Close() {
    if (m_closed) return;
    // The destroyed window is never recreated; after this, only standard input and the pop-up's
    // exit keep the loop going.
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
    m_closed = true;
    std::printf("closed\n");
  }

  // False when the host should end.
  bool HandleEvents() {
    // Every buffered event is drained, because poll on the socket does not wake for events Xlib
    // has already read into its queue.
    while (XPending(m_display)) {
      XEvent event;
      XNextEvent(m_display, &event);
      switch (event.type) {
        case ClientMessage:
          if (event.xclient.message_type == m_atom &&
              event.xclient.data.l[0] == WM_POPUP_ATTACHED) {
            // Keeps the low 32 bits, the width of a format-32 item on the wire, so a value with
            // its top bit set does not become a wider id through the signed long.
            m_popup = static_cast<Window>(static_cast<unsigned long>(event.xclient.data.l[1]) &
                                          0xFFFFFFFFul);
            std::printf("attached 0x%lx\n", m_popup);
          } else if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteAtom) {
            Close();
          }
          break;
        case ConfigureNotify:
          // Only real events for this window are used, and only their size: the position of a
          // reparented top-level is reported relative to the window manager's frame, not the root.
          if (event.xconfigure.window == m_window && !event.xconfigure.send_event) {
            m_geometry.width = event.xconfigure.width;
            m_geometry.height = event.xconfigure.height;
          }
          break;
        case Expose:
          // A burst of Expose events ends with count 0, so the window is drawn once per burst.
          if (event.xexpose.count == 0) Draw();
          break;
        case KeyPress:
          if (!OnKey(event.xkey)) return false;
          break;
        default:
          break;
      }
    }
    return true;
  }

 private:
  void Draw() {
    GC gc = DefaultGC(m_display, DefaultScreen(m_display));
    XSetForeground(m_display, gc, 0xFFFFFF);
    const char* lines[] = {"LinkHarbor - stand-in host",
                           "arrows: move   shift+arrows: right/bottom edge",
                           "ctrl+arrows: left/top edge   P: place pop-up   Q: quit"};
    int y = 30;
    for (const char* line : lines) {
      XDrawString(m_display, m_window, gc, 20, y, line, static_cast<int>(std::strlen(line)));
      y += 20;
    }
  }

  bool OnKey(XKeyEvent& key) {
    // Index 0 gives the unshifted keysym, so held modifiers do not change which key is seen.
    const KeySym sym = XLookupKeysym(&key, 0);
    const bool shift = key.state & ShiftMask;
    const bool ctrl = key.state & ControlMask;
    Geometry g = m_geometry;
    int dx = 0, dy = 0;
    switch (sym) {
      case XK_Left:
        dx = -10;
        break;
      case XK_Right:
        dx = 10;
        break;
      case XK_Up:
        dy = -10;
        break;
      case XK_Down:
        dy = 10;
        break;
      case XK_p:
      case XK_P:
        Place(40, 40);
        return true;
      case XK_q:
      case XK_Q:
      case XK_Escape:
        return false;
      default:
        return true;
    }
    // Ctrl takes precedence over Shift when both are held.
    if (ctrl) {
      if (dx) SetLeft(g.x + dx);
      if (dy) SetTop(g.y + dy);
      return true;
    }
    if (shift) {
      // The width and height never fall below 20 pixels, the same floor SetLeft and SetTop use.
      g.width = std::max(20, g.width + dx);
      g.height = std::max(20, g.height + dy);
    } else {
      g.x += dx;
      g.y += dy;
    }
    Apply(g);
    return true;
  }

  Display* m_display = nullptr;
  Window m_window = 0;
  Window m_popup = 0;
  Atom m_atom = 0;
  Atom m_deleteAtom = 0;
  Geometry m_geometry;
  bool m_closed = false;
};

std::string DefaultPopupPath() {
  char self[PATH_MAX] = {};
  // readlink writes no terminator and returns -1 on failure. A failure leaves the path empty,
  // rfind gives npos, npos + 1 wraps to 0, and the result is the bare executable name.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/') + 1) + kTradeLarkExecutable;
}

pid_t StartPopup(const std::string& path, Window host, const std::string& dpi) {
  char pid[32], hwnd[32];
  // Both numbers are in hex without 0x; for example, pid 4660 becomes "-pid1234".
  std::snprintf(pid, sizeof pid, "-pid%x", static_cast<unsigned>(getpid()));
  std::snprintf(hwnd, sizeof hwnd, "-hwnd%lx", host);
  const std::string dpiArg = "-dpi" + dpi;
  std::vector<char*> argv = {const_cast<char*>(path.c_str()), pid, hwnd,
                             const_cast<char*>(dpiArg.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawn, unlike posix_spawnp, does not search PATH. A failure returns 0, which is never a
  // child's pid.
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return child;
}

// One command line from standard input; false for "quit".
bool RunCommand(Host& host, const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  int a = 0, b = 0, c = 0, d = 0;
  // Each verb requires all of its numbers. "move 10" fails the extraction, matches no other branch
  // and prints "unknown-command move 10".
  if (verb == "move" && in >> a >> b) {
    host.Apply(Geometry{a, b, host.Current().width, host.Current().height});
  } else if (verb == "quit") {
    return false;
  } else if (verb == "geometry" && in >> a >> b >> c >> d) {
    host.Apply(Geometry{a, b, c, d});
  } else if (verb == "resize" && in >> a >> b) {
    host.Apply(Geometry{host.Current().x, host.Current().y, a, b});
  } else if (verb == "left" && in >> a) {
    host.SetLeft(a);
  } else if (verb == "top" && in >> a) {
    host.SetTop(a);
  } else if (verb == "place" && in >> a >> b) {
    host.Place(a, b);
  } else if (verb == "hide") {
    host.Show(false);
  } else if (verb == "show") {
    host.Show(true);
  } else if (verb == "close") {
    host.Close();
  } else if (!verb.empty()) {
    std::printf("unknown-command %s\n", line.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering makes each output line reach a test reading through a pipe at once; a pipe
  // would otherwise be fully buffered.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string popupPath = DefaultPopupPath();
  std::string dpi = "0";
  bool startPopup = true;
  bool retainWindow = false;
  Geometry geometry;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the usage message and exit code
    // 2.
    if (arg == "--popup" && i + 1 < argc) {
      popupPath = argv[++i];
    } else if (arg == "--retain-window") {
      retainWindow = true;
    } else if (arg == "--no-popup") {
      startPopup = false;
    } else if (arg == "--dpi" && i + 1 < argc) {
      dpi = argv[++i];
    } else if (arg == "--geometry" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &geometry.x, &geometry.y, &geometry.width,
                      &geometry.height) != 4) {
        std::fprintf(stderr, "--geometry takes X,Y,W,H\n");
        return 2;
      }
    } else {
      std::fprintf(stderr,
                   "usage: %s [--popup PATH] [--no-popup] [--dpi 0|1] [--geometry X,Y,W,H] "
                   "[--retain-window]\n",
                   argv[0]);
      return 2;
    }
  }

  Host host;
  if (!host.Open(geometry, retainWindow)) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  pid_t popup = 0;
  int popupFd = -1;
  if (startPopup) {
    popup = StartPopup(popupPath, host.WindowId(), dpi);
    if (!popup) {
      std::fprintf(stderr, "cannot start %s\n", popupPath.c_str());
      return 1;
    }
    // The pidfd becomes readable when the child exits, so one poll waits on X, standard input and
    // the child together. If pidfd_open fails, the fd is -1, which poll ignores.
    popupFd = static_cast<int>(syscall(SYS_pidfd_open, popup, 0));
    std::printf("popup-pid %d\n", popup);
  }

  bool stdinOpen = true;
  std::string pending;
  for (;;) {
    // Events are handled before poll so that those already buffered do not wait for new traffic.
    if (!host.Closed() && !host.HandleEvents()) break;
    // poll ignores entries with fd -1, which is how a closed window or a closed standard input
    // drops out.
    pollfd fds[3] = {{host.Closed() ? -1 : host.Fd(), POLLIN, 0},
                     {stdinOpen ? 0 : -1, POLLIN, 0},
                     {popupFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents) {
      char buffer[512];
      const ssize_t n = read(0, buffer, sizeof buffer);
      // End of input or a read error only stops reading commands; the host keeps running.
      if (n <= 0) {
        stdinOpen = false;
      } else {
        pending.append(buffer, static_cast<size_t>(n));
        bool quit = false;
        // Partial lines wait in pending until their newline arrives. Once quit is set, the
        // short-circuit skips RunCommand, so later lines in the same read are dropped without
        // running.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
          quit = quit || !RunCommand(host, pending.substr(0, end));
          pending.erase(0, end + 1);
        }
        if (quit) break;
      }
    }
    if (popupFd >= 0 && fds[2].revents) {
      int status = 0;
      // Reaps the child. The printed code is its exit status, or 128 plus the signal number; for
      // example, SIGKILL gives 137.
      waitpid(popup, &status, 0);
      std::printf("popup-exited %d\n",
                  WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      close(popupFd);
      popupFd = -1;
      popup = 0;
      if (host.Closed()) break;
    }
    // Ends once there is nothing left to wait on: no window, no pop-up and no input.
    if (host.Closed() && popupFd < 0 && !stdinOpen) break;
  }
  if (popup) {
    // The real host's end is the pop-up's cue to go; give it that chance before leaving.
    host.Close();
    if (popupFd >= 0) {
      pollfd wait{popupFd, POLLIN, 0};
      // Waits up to 3 s. WNOHANG leaves a pop-up that is still running alone, and then nothing is
      // printed.
      poll(&wait, 1, 3000);
      int status = 0;
      if (waitpid(popup, &status, WNOHANG) == popup) {
        std::printf("popup-exited %d\n",
                    WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
    }
  }
  return 0;
}
