#pragma once
// The fixture of the end-to-end flows: a display of the test's own, the stand-in servers with the
// test's script, and the real program started by the stand-in host, driven by pointer clicks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PopupRun.h"
#include "PrivateDisplay.h"
#include "StandIns.h"

// The ground colours of the stand-in's pictures, as the screen shows them.
Colour GoodsPictureColour(int goodsIndex);
Colour PrizePictureColour(int prizeId);
Colour HeadPictureColour();

class PopupFlow : public testing::Test {
 protected:
  // Quick polls: a QR-code login that the stand-in confirms about two seconds after the code shows.
  static std::vector<std::string> QuickLogin();

  // Starts the servers with the script lines and the program with tongji.ini (when given).
  void StartProgram(const std::vector<std::string>& script = QuickLogin(),
                    const std::string& tongji = "");
  // Logs in the way a user does: clicks the account name, waits for the QR code and for the
  // stand-in to confirm it; true once the title bar shows the account.
  bool LogInByQrCode();
  // True once the skin picture is in view at the control's place (moved by dx, dy), as the
  // control's background; false when it is not within the time-out.
  bool Shows(const std::string& control, const std::string& skinPicture, int dx = 0, int dy = 0,
             int timeoutMs = kReaperMs);
  // Whether the picture is in view there now; under the veil of an open page, darkened by it.
  bool ShowsNow(const std::string& control, const std::string& skinPicture, int dx = 0, int dy = 0);
  bool ShowsUnderVeil(const std::string& control, const std::string& skinPicture, int dx = 0,
                      int dy = 0);
  // True once the web window's right edge lies on the pop-up's left edge, tops level.
  bool WebWindowDocked();
  // Whether a veil (the mask of the pages, the tips or the goods detail) lies over the pop-up.
  bool Veiled();
  // True once the region of the control (in the pop-up) shows mostly the colour.
  bool WaitForColour(const std::string& control, Colour colour, double share = 0.3,
                     int timeoutMs = kReaperMs);
  // The pop-up's process id as the host reports it; its UI thread is its main thread. 0 when the
  // host never reported it.
  pid_t PopupPid();
  // Moves the host's left edge to hostLeft, its top where it started, and waits for the pop-up to
  // dock beside it; the CPU time the pop-up's UI thread used meanwhile (the docking timer runs on
  // that thread), or nullopt when it did not follow within the time-out.
  std::optional<double> FollowHostTo(int hostLeft, int timeoutMs);
  // Saves the screen as build/e2e-screenshots/<test>-<step>.png.
  void SaveScreenshot(const std::string& step);
  // The text of the QR code shown in the region of the control, decoded from the screen.
  std::optional<std::string> DecodeQrCode(const std::string& control);

  // The share of the skin picture's drawn pixels in view at the control's place (moved by dx, dy).
  double ShareOfPictureShown(const std::string& control, const std::string& skinPicture, int dx,
                             int dy, double shade);
  static double ShareOfPictureShown(const ScreenPicture& screen, const std::string& control,
                                    const std::string& skinPicture, int dx, int dy, double shade);

  PrivateDisplay display{1600, 900};
  std::unique_ptr<StandIns> servers;
  std::unique_ptr<PopupRun> popup;
};
