#pragma once
// One run of the real program as a user meets it: a folder of its own that stands in for the
// installation (the executable, settings.ini pointing at the stand-in servers, tongji.ini when
// a test gives one; also the current folder, so kiki.log lands there), the stand-in host that
// starts it, and a user who clicks the pop-up's controls with the real pointer (xdotool) and
// looks at the screen.

#include <X11/Xlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ChildProcess.h"
#include "LayoutPoints.h"
#include "LineLog.h"
#include "ProcessUse.h"
#include "ScreenPicture.h"
#include "StandIns.h"
#include "support/XClient.h"

class PopupRun {
 public:
  // The host's window; the pop-up docks at its top-right corner.
  static constexpr LayoutRect kHost = {760, 80, 1160, 380};

  PopupRun(StandIns& servers, const std::string& tongji = "");
  ~PopupRun();
  PopupRun(const PopupRun&) = delete;
  PopupRun& operator=(const PopupRun&) = delete;

  // Starts the host, which starts the program; true once the pop-up is shown beside it.
  bool Start();
  // The program's process, and what it had used when its host heard that it was attached.
  pid_t PopupPid() const { return m_popupPid; }
  const ProcessUse& UseAtAttach() const { return m_useAtAttach; }

  Window Popup() const { return m_popup; }
  // The pop-up's rectangle on the screen; empty while it is not shown.
  std::optional<LayoutRect> PopupPlace();
  bool PopupShown();
  // The web windows: the shown 720x480 windows the pop-up owns; the first of them.
  std::vector<LayoutRect> WebPlaces();
  std::optional<LayoutRect> WebPlace();

  // A real pointer click on the middle of a control of the main layout, or of the web window's;
  // false when the window is not shown or its layout has no such control.
  bool Click(const std::string& control);
  bool ClickInWeb(const std::string& control);
  // Where a control of the main layout lies in the pop-up.
  static LayoutRect InPopup(const std::string& control);

  ScreenPicture LookAtPopup();
  ScreenPicture LookAtWeb();
  // Saves what the pop-up (and the web window, when shown) look like as a PNG.
  void SaveScreenshot(const std::filesystem::path& file);

  // A value of tongji.ini ("" when the file or key is missing) and the whole kiki.log.
  std::string Tongji(const std::string& key) const;
  std::string Log() const;
  const std::filesystem::path& Folder() const { return m_folder; }

  LineLog& HostLines() { return *m_hostLines; }
  void SendToHost(const std::string& command) { m_host->Send(command); }
  pid_t HostPid() const { return m_host->Pid(); }
  // The program's exit code as the host saw it; nullopt while it runs after the time-out.
  std::optional<int> WaitForExit(int timeoutMs = kReaperMs);

 private:
  bool ClickAt(int x, int y);

  StandIns& m_servers;
  std::filesystem::path m_folder;
  std::unique_ptr<ChildProcess> m_host;
  std::unique_ptr<LineLog> m_hostLines;
  XClient m_x;
  Window m_popup = 0;
  pid_t m_popupPid = 0;
  ProcessUse m_useAtAttach;
};
