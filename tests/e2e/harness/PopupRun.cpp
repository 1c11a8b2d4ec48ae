/*
 * Runs the program beside the host inside a temporary folder. The folder holds the executable,
 * settings.ini and an optional tongji.ini. Start launches the host with the program's path and
 * geometry. It reads the host's output through a LineLog to learn the pop-up's window id and
 * process id, then waits for the pop-up to dock. Window places come from X queries and control
 * places from the layout files, so clicks and screen grabs work only after Start has found the
 * window. The destructor stops the host before removing the folder.
 */
#include "PopupRun.h"

#include <X11/Xutil.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Polling.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = TRADELARK_BIN_DIR;
const std::string kMainLayout = std::string(TRADELARK_SKIN_DIR) + "/TradeLarkMain.xml";
const std::string kWebLayout = std::string(TRADELARK_SKIN_DIR) + "/linkweb.xml";
// The exact size by which WebPlaces recognises a web window.
constexpr unsigned kWebWidth = 720, kWebHeight = 480;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

fs::path MakeFolder() {
  // mkdtemp overwrites the XXXXXX in place, so pattern then holds the created path. An empty path
  // marks the failure that Start and the destructor check.
  std::string pattern = (fs::temp_directory_path() / "tradelark-e2e-XXXXXX").string();
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

std::optional<LayoutRect> Find(const std::string& layout, const std::string& control) {
  std::optional<LayoutRect> rect = FindInLayout(layout, control);
  // Printed so that a wrong control path shows up in the test output, not just as a false.
  if (!rect) std::fprintf(stderr, "%s is not in %s\n", control.c_str(), layout.c_str());
  return rect;
}

}  // namespace

PopupRun::PopupRun(StandIns& servers, const std::string& tongji)
    : m_servers(servers), m_folder(MakeFolder()) {
  // The program's windows come and go while the test looks at them: a window that is gone by
  // the time a question reaches the server is an answer, not a reason to end the test.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (m_folder.empty()) return;
  // A hard link keeps /proc/self/exe in this folder without copying the executable.
  std::error_code error;
  fs::create_hard_link(kBin + "/TradeLark", m_folder / "TradeLark", error);
  // A hard link fails across file systems, for example when the temporary folder is on another
  // device; a copy is then made.
  if (error) fs::copy_file(kBin + "/TradeLark", m_folder / "TradeLark", error);
  // The settings come from the servers and must be in place before the program starts.
  WriteFile(m_folder / "settings.ini", m_servers.ProgramSettings());
  if (!tongji.empty()) WriteFile(m_folder / "tongji.ini", tongji);
}

PopupRun::~PopupRun() {
  // The LineLog holds a reference to the host's ChildProcess, so it is dropped first.
  m_hostLines.reset();
  m_host.reset();
  // Setting TRADELARK_E2E_KEEP keeps the folder for inspection.
  if (m_folder.empty() || std::getenv("TRADELARK_E2E_KEEP")) return;
  // The program ends with its host, a moment later: until then its downloads may still add and
  // rename files in the folder, which makes a removal fail, never the test's end.
  std::error_code error;
  // Retries for at most 40 × 50 ms, about two seconds, then leaves the folder in place without
  // failing.
  for (int attempt = 0; attempt < 40; ++attempt) {
    fs::remove_all(m_folder, error);
    if (!error) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool PopupRun::Start() {
  if (m_folder.empty() || !m_x.display) return false;
  // For example, a host at 0,0 that is 400×300 gives "0,0,400,300".
  const std::string geometry = std::to_string(kHost.left) + "," + std::to_string(kHost.top) + "," +
                               std::to_string(kHost.Width()) + "," + std::to_string(kHost.Height());
  m_host = std::make_unique<ChildProcess>(
      std::vector<std::string>{kBin + "/LinkHarbor", "--popup", (m_folder / "TradeLark").string(),
                               "--geometry", geometry},
      m_folder.string());
  m_hostLines = std::make_unique<LineLog>(*m_host);
  const auto attached = m_hostLines->WaitFor("attached 0x");
  if (!attached) return false;
  // The host names the program's process before it can hear from it.
  if (const auto pid = m_hostLines->WaitFor("popup-pid ")) {
    m_popupPid = std::stoi(pid->substr(pid->find("popup-pid ") + 10));
    m_useAtAttach = ProcessUseOf(m_popupPid);
  }
  // Base 16 accepts the "0x" prefix: "attached 0x2a00007" gives the window's id.
  m_popup = std::stoul(attached->substr(attached->find("0x")), nullptr, 16);
  // Start succeeds only when the pop-up is viewable, its left edge on the host's right edge and
  // its top level with the host's.
  return WaitUntil([&] {
    const auto place = PopupPlace();
    return place && place->left == kHost.right && place->top == kHost.top;
  });
}

std::optional<LayoutRect> PopupRun::PopupPlace() {
  // XSync flushes the queued requests and waits for the server, so the queries below see the
  // windows as they are now.
  XSync(m_x.display, False);
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  // m_popup is still 0 before Start finds it. An unmapped pop-up also gives nullopt.
  if (!m_popup || !m_x.Viewable(m_popup) || !m_x.Geometry(m_popup, &x, &y, &width, &height))
    return std::nullopt;
  return LayoutRect{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
}

bool PopupRun::PopupShown() { return PopupPlace().has_value(); }

std::vector<LayoutRect> PopupRun::WebPlaces() {
  XSync(m_x.display, False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<LayoutRect> places;
  if (!XQueryTree(m_x.display, DefaultRootWindow(m_x.display), &root, &parent, &children, &count))
    return places;
  for (unsigned i = 0; i < count; ++i) {
    Window owner = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    // A web window is a top-level window that is transient for the pop-up, viewable, and exactly
    // the web size. Other transients are skipped.
    if (XGetTransientForHint(m_x.display, children[i], &owner) && owner == m_popup &&
        m_x.Viewable(children[i]) && m_x.Geometry(children[i], &x, &y, &width, &height) &&
        width == kWebWidth && height == kWebHeight)
      places.push_back({x, y, x + static_cast<int>(width), y + static_cast<int>(height)});
  }
  // XQueryTree allocates the list, which must be released with XFree.
  if (children) XFree(children);
  return places;
}

std::optional<LayoutRect> PopupRun::WebPlace() {
  const std::vector<LayoutRect> places = WebPlaces();
  // XQueryTree lists children from the bottom of the stack upward, so the first match is the
  // lowest web window.
  return places.empty() ? std::nullopt : std::optional<LayoutRect>(places.front());
}

LayoutRect PopupRun::InPopup(const std::string& control) {
  // A missing control gives an all-zero rectangle after the message is printed.
  return Find(kMainLayout, control).value_or(LayoutRect{});
}

bool PopupRun::Click(const std::string& control) {
  const std::optional<LayoutRect> place = PopupPlace();
  const std::optional<LayoutRect> rect = Find(kMainLayout, control);
  // Clicks at the control's centre in screen coordinates. For example, a pop-up at 800,100 and a
  // control at 10,20,50,40 give a click at 830,130.
  return place && rect && ClickAt(place->left + rect->CenterX(), place->top + rect->CenterY());
}

bool PopupRun::ClickInWeb(const std::string& control) {
  const std::optional<LayoutRect> place = WebPlace();
  const std::optional<LayoutRect> rect = Find(kWebLayout, control);
  return place && rect && ClickAt(place->left + rect->CenterX(), place->top + rect->CenterY());
}

bool PopupRun::ClickAt(int x, int y) {
  const std::string command =
      "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  // True only when xdotool exits with status 0.
  return std::system(command.c_str()) == 0;
}

ScreenPicture PopupRun::LookAtPopup() {
  const std::optional<LayoutRect> place = PopupPlace();
  // An empty picture when the pop-up is not shown.
  return place ? ScreenPicture::Grab(m_x.display, *place) : ScreenPicture();
}

ScreenPicture PopupRun::LookAtWeb() {
  const std::optional<LayoutRect> place = WebPlace();
  return place ? ScreenPicture::Grab(m_x.display, *place) : ScreenPicture();
}

void PopupRun::SaveScreenshot(const fs::path& file) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::optional<LayoutRect> shown = PopupPlace();
  if (const std::optional<LayoutRect> web = WebPlace()) {
    // The shot covers the bounding box of the pop-up and the web window. When neither is shown it
    // covers the host's place. The call below is the free function, not this member.
    shown =
        shown ? LayoutRect{std::min(shown->left, web->left), std::min(shown->top, web->top),
                           std::max(shown->right, web->right), std::max(shown->bottom, web->bottom)}
              : *web;
  }
  ::SaveScreenshot(shown.value_or(kHost), file.string());
}

std::string PopupRun::Tongji(const std::string& key) const {
  // The file is read anew on each call, so it reflects the program's latest writes. A missing file
  // yields "".
  std::istringstream lines(ReadFile(m_folder / "tongji.ini"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto equals = line.find('=');
    // The key must be the whole text before '=', ignoring case. With key "Uid", "uid=7" gives "7",
    // while "uid2=7" and "uid =7" do not match.
    if (equals == key.size() && strncasecmp(line.c_str(), key.c_str(), key.size()) == 0)
      return line.substr(equals + 1);
  }
  return "";
}

std::string PopupRun::Log() const { return ReadFile(m_folder / "kiki.log"); }

std::optional<int> PopupRun::WaitForExit(int timeoutMs) {
  // Searches from the first line, so an exit reported before this call is still found.
  const auto line = m_hostLines->WaitFor("popup-exited ", 0, timeoutMs);
  if (!line) return std::nullopt;
  // The last word is the status: "popup-exited 0" gives 0.
  return std::stoi(line->substr(line->rfind(' ') + 1));
}
