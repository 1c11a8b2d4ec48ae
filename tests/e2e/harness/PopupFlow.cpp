/*
 * Implements the flow fixture. StartProgram creates the servers before the PopupRun, which keeps a
 * reference to them. Screen checks grab the pop-up's pixels and compare them, inside control
 * rectangles taken from the layout, against skin pictures or single colours. Waiting checks poll
 * these comparisons through WaitUntil. QR decoding and clicks run external tools through the
 * shell.
 */
#include "PopupFlow.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "PictureColours.h"
#include "Polling.h"
#include "ProcessUse.h"

namespace {

Colour ToColour(PictureColour c) { return {c.r, c.g, c.b}; }

}  // namespace

Colour GoodsPictureColour(int goodsIndex) { return ToColour(GoodsGround(goodsIndex)); }
Colour PrizePictureColour(int prizeId) { return ToColour(PrizeGround(prizeId)); }
Colour HeadPictureColour() { return ToColour(kHeadGround); }

std::vector<std::string> PopupFlow::QuickLogin() {
  return {"pollHoldMs=400", "scanAfterPolls=3", "confirmAfterPolls=2"};
}

void PopupFlow::StartProgram(const std::vector<std::string>& script, const std::string& tongji) {
  // ASSERT_TRUE leaves only this function on failure, so after a failed start servers or popup may
  // still be null.
  ASSERT_TRUE(display.Started()) << "Xvfb did not start";
  servers = std::make_unique<StandIns>(script);
  ASSERT_TRUE(servers->Ready()) << "the stand-in servers did not start";
  popup = std::make_unique<PopupRun>(*servers, tongji);
  ASSERT_TRUE(popup->Start()) << "the pop-up did not appear beside the host";
}

pid_t PopupFlow::PopupPid() {
  const auto line = popup->HostLines().WaitFor("popup-pid ");
  // 10 is the length of "popup-pid ": "popup-pid 4321" gives 4321.
  return line ? std::stoi(line->substr(line->find("popup-pid ") + 10)) : 0;
}

std::optional<double> PopupFlow::FollowHostTo(int hostLeft, int timeoutMs) {
  const pid_t pid = popup->PopupPid();
  // The main thread's id equals the pid. The reading is taken before the move is sent, so the
  // difference covers the whole follow.
  const double before = ThreadCpuMs(pid, pid);
  popup->SendToHost("move " + std::to_string(hostLeft) + " " + std::to_string(PopupRun::kHost.top));
  // The pop-up docks against the host's right edge. For example, a host 400 wide moved to 100 puts
  // the pop-up's left at 500.
  const int wantLeft = hostLeft + PopupRun::kHost.Width();
  const bool followed = WaitUntil(
      [&] {
        const auto place = popup->PopupPlace();
        return place && place->left == wantLeft && place->top == PopupRun::kHost.top;
      },
      timeoutMs);
  if (!followed) return std::nullopt;
  // Includes whatever the thread used until the poll, which runs every 20 ms, saw the new place.
  return ThreadCpuMs(pid, pid) - before;
}

void PopupFlow::SaveScreenshot(const std::string& step) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Parameterized test names contain '/', which is replaced so that the name stays a single file
  // name: "P/Flow.Case/0-open" becomes "P_Flow.Case_0-open".
  std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + step;
  for (char& c : name)
    if (c == '/') c = '_';
  popup->SaveScreenshot(std::filesystem::path(TRADELARK_E2E_SCREENSHOT_DIR) / (name + ".png"));
}

namespace {

// The veil is black at half opacity (linkmengchen.png).
constexpr double kVeilShade = 0.5;

}  // namespace

bool PopupFlow::ShowsNow(const std::string& control, const std::string& skinPicture, int dx,
                         int dy) {
  // Both checks need at least 60 percent of the picture's drawn pixels in view. They differ only
  // in the shade the picture is expected under.
  return ShareOfPictureShown(control, skinPicture, dx, dy, 1.0) >= 0.6;
}

bool PopupFlow::ShowsUnderVeil(const std::string& control, const std::string& skinPicture, int dx,
                               int dy) {
  return ShareOfPictureShown(control, skinPicture, dx, dy, kVeilShade) >= 0.6;
}

double PopupFlow::ShareOfPictureShown(const std::string& control, const std::string& skinPicture,
                                      int dx, int dy, double shade) {
  return ShareOfPictureShown(popup->LookAtPopup(), control, skinPicture, dx, dy, shade);
}

double PopupFlow::ShareOfPictureShown(const ScreenPicture& screen, const std::string& control,
                                      const std::string& skinPicture, int dx, int dy,
                                      double shade) {
  // Each picture is loaded once per process. A failed load stays cached as empty and always yields
  // 0.
  static std::map<std::string, ScreenPicture> loaded;
  auto [entry, added] = loaded.try_emplace(skinPicture);
  if (added)
    entry->second = ScreenPicture::Load(std::string(TRADELARK_SKIN_DIR) + "/" + skinPicture);
  // A control missing from the layout gives an all-zero rectangle, so the picture is compared at
  // the pop-up's corner plus the offset.
  const LayoutRect place = PopupRun::InPopup(control);
  return entry->second.Empty()
             ? 0.0
             : screen.ShareShowing(entry->second, place.left + dx, place.top + dy, shade);
}

bool PopupFlow::Shows(const std::string& control, const std::string& skinPicture, int dx, int dy,
                      int timeoutMs) {
  return WaitUntil([&] { return ShowsNow(control, skinPicture, dx, dy); }, timeoutMs);
}

bool PopupFlow::Veiled() {
  // The title bar's own blue, in a corner that no control covers.
  constexpr Colour kTitleBlue = {0x50, 0x93, 0xEE};
  // A veil darkens the title bar, so fewer than half of the corner's pixels stay near its own
  // blue.
  return popup->LookAtPopup().ShareNear({0, 0, 8, 5}, kTitleBlue, 8) < 0.5;
}

bool PopupFlow::WebWindowDocked() {
  return WaitUntil([&] {
    const auto web = popup->WebPlace();
    const auto main = popup->PopupPlace();
    // Docked means the web window sits to the left of the pop-up, touching it, with the tops
    // level.
    return web && main && web->right == main->left && web->top == main->top;
  });
}

bool PopupFlow::WaitForColour(const std::string& control, Colour colour, double share,
                              int timeoutMs) {
  const LayoutRect region = PopupRun::InPopup(control);
  // A fresh picture is grabbed on each poll. The region does not change, so it is looked up only
  // once.
  return WaitUntil([&] { return popup->LookAtPopup().ShareNear(region, colour) >= share; },
                   timeoutMs);
}

std::optional<std::string> PopupFlow::DecodeQrCode(const std::string& control) {
  // The crop below is taken from the root window, so the control's rectangle must be moved by the
  // pop-up's screen position.
  const std::optional<LayoutRect> place = popup->PopupPlace();
  if (!place) return std::nullopt;
  const LayoutRect rect = PopupRun::InPopup(control);
  // A margin of white around the code, and a larger picture, help the decoder with a small code.
  const std::string shot = (popup->Folder() / "qrcode.png").string();
  // import grabs the region as PPM. convert adds a 16-pixel white border and scales it fourfold
  // into the folder's qrcode.png. Only if that succeeds does zbarimg print the decoded text.
  const std::string command =
      "import -window root -crop " + std::to_string(rect.Width()) + "x" +
      std::to_string(rect.Height()) + "+" + std::to_string(place->left + rect.left) + "+" +
      std::to_string(place->top + rect.top) +
      " +repage ppm:- 2>/dev/null | convert - -bordercolor white -border 16 -scale 400% '" + shot +
      "' && zbarimg --quiet --raw '" + shot + "' 2>/dev/null";
  FILE* decoder = popen(command.c_str(), "r");
  if (!decoder) return std::nullopt;
  std::string text;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, decoder)) text += chunk;
  // A nonzero pipeline status or empty output means no code was read.
  if (pclose(decoder) != 0 || text.empty()) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool PopupFlow::LogInByQrCode() {
  // The mark is taken before the click, so a login request seen earlier in the run does not count.
  const std::size_t mark = servers->Requests().Mark();
  if (!popup->Click("titleUI/wxusername")) return false;
  if (!servers->Requests().WaitFor("api GET /linkHarbor/api/user/login", mark)) return false;
  // The login counts as confirmed only once the head picture's colour shows in the title bar.
  return WaitForColour("titleUI/wxuserhead", HeadPictureColour());
}
