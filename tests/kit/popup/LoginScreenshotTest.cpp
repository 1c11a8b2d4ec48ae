// Screenshots of the real pop-up through a whole QR-code login against the real stand-in
// servers (needs DISPLAY): the downloaded QR picture, the Scanned and the Cancelled labels, and
// the title bar with the signed-in account. The stand-in's outcome script moves the login on
// step by step, and its login route checks the signature. The pictures go to the build's
// screenshots folder.

#include <cairo.h>
#include <gdk/gdk.h>

#include <filesystem>

#include "e2e/ChildProcess.h"
#include "foundation/InstallFolders.h"
#include "pages/LoginWindowFixture.h"

namespace {

class LoginScreenshotTest : public LoginWindowFixture {
 protected:
  void StartStandIns() {
    m_folder.Write("standin.ini", std::string("[Settings]\nApiBase=http://127.0.0.1/linkHarbor\n") +
                                      "WxAppId=" + kAppId + "\nLoginSignKey=" + kSignKey + "\n");
    m_standIns = std::make_unique<ChildProcess>(std::vector<std::string>{
        std::string(TRADELARK_BIN_DIR) + "/StandInServers", m_folder.File("standin.ini"), "--ports",
        "0,0,0,0", "--set", "pollHoldMs=200", "--set", "scanAfterPolls=1000", "--set",
        "confirmAfterPolls=1000", "--set", "loginOutcome=cancel"});
    ASSERT_TRUE(m_standIns->Started());
    std::map<std::string, int> ports;
    for (const char* name : {"api", "crash", "wxlogin", "wxpoll"}) {
      const auto port = m_standIns->WaitForLine(std::string(name) + "-port ");
      ASSERT_TRUE(port) << name;
      ports[name] = std::stoi(*port);
    }
    ASSERT_TRUE(m_standIns->WaitForLine("ready"));
    m_controlPort = ports["api"];
    WriteSettings({{"ApiBase", "http://127.0.0.1:" + std::to_string(ports["api"]) + "/linkHarbor"},
                   {"WxLoginHost", "127.0.0.1:" + std::to_string(ports["wxlogin"])},
                   {"WxPollHost", "127.0.0.1:" + std::to_string(ports["wxpoll"])}});
  }

  void Script(const std::string& lines) {
    httplib::Client client("127.0.0.1", m_controlPort);
    const auto res = client.Post("/__control", lines, "text/plain");
    ASSERT_TRUE(res && res->status == 200);
  }

  bool Shows(const char16_t* label) {
    return PumpUntil([&] { return Visible(label); });
  }

  // Repaints the whole window and waits for the paint (a window just mapped may not have had its
  // first one yet), then grabs the window from the screen and keeps the picture.
  cairo_surface_t* Take(const std::string& name) {
    m_pm->Invalidate(RECT{0, 0, 384, 480});
    SettlePictures();
    // The server has drawn what the paint sent once it answers a round trip.
    gdk_display_sync(gdk_display_get_default());
    std::filesystem::create_directories(TRADELARK_SCREENSHOT_DIR);
    const std::string path = std::string(TRADELARK_SCREENSHOT_DIR) + "/" + name + ".png";
    const std::string command = "import -window " + std::to_string(m_popup->GetHWND()) + " " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    cairo_surface_t* shot = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    m_shots.emplace_back(shot, &cairo_surface_destroy);
    return shot;
  }

  static std::uint32_t Pixel(cairo_surface_t* shot, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  }

  std::unique_ptr<ChildProcess> m_standIns;
  int m_controlPort = 0;
  std::vector<std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>> m_shots;
};

TEST_F(LoginScreenshotTest, TheLoginPanelThroughAWholeLoginAndTheTitleBarAfterIt) {
  StartStandIns();
  Open();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(m_popup->GetHWND()); }));
  Click(Find(u"wxusername"));
  ASSERT_TRUE(PumpUntil([&] { return Visible(u"weixincode") && !Visible(u"weixinwait"); }));
  // The panel lies at 72,86 in the window and the code at 49,66 in the panel: the QR picture's
  // quiet zone is white and its first finder pattern black.
  cairo_surface_t* code = Take("login-qr-code");
  EXPECT_EQ(Pixel(code, 72 + 49 + 4, 86 + 66 + 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(code, 72 + 49 + 30, 86 + 66 + 30), 0x000000u);

  Script("scanAfterPolls=1");
  ASSERT_TRUE(Shows(u"weixinsuccess"));
  cairo_surface_t* scanned = Take("login-scanned");

  Script("scanAfterPolls=1000\nconfirmAfterPolls=1");
  ASSERT_TRUE(Shows(u"weixincancle"));
  cairo_surface_t* cancelled = Take("login-cancelled");
  // The label's round icon: a green tick, then a grey cross.
  EXPECT_NE(Pixel(scanned, 121, 343), Pixel(cancelled, 121, 343)) << "the two labels differ";
  EXPECT_TRUE(Visible(u"weixincode")) << "the same code stays for another scan";

  Script("scanAfterPolls=1");
  ASSERT_TRUE(PumpUntil([&] { return Login().IsLoggedIn(); }));
  const std::string head = GetLotteryFolder() + "userhead.jpg";
  ASSERT_TRUE(PumpUntil([&] { return Find(u"wxuserhead")->GetBkImage() == AnsiToUnicode(head); }));
  EXPECT_FALSE(Visible(u"linkmengchengUI"));
  EXPECT_EQ(Text(u"wxusername").rfind("演示用户", 0), 0u) << Text(u"wxusername");
  cairo_surface_t* title = Take("login-title-bar");
  EXPECT_EQ(Pixel(title, 250, 3), 0x5093EEu) << "no veil over the title bar";
}

}  // namespace
