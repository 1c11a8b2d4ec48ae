// The web window as a user meets it in the real program: the rule page and the account pages
// open beside the pop-up, loaded from the stand-in API server; the title bar's hide button
// closes the web window and hides the pop-up until the host places it again.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "OutcomeScript.h"
#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "harness/ProcessUse.h"

namespace {

namespace fs = std::filesystem;

// A home of the test's own for the program: HOME and the XDG folders a browser writes into all
// lie below one temporary folder, for the life of the object.
class TemporaryHome {
 public:
  TemporaryHome() {
    std::string pattern = (fs::temp_directory_path() / "tradelark-home-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    m_root = pattern;
    for (const auto& [name, below] : kPlaces) {
      if (const char* value = std::getenv(name)) m_saved.emplace_back(name, value);
      const fs::path place = m_root / below;
      fs::create_directories(place);
      setenv(name, place.c_str(), 1);
    }
  }
  ~TemporaryHome() {
    for (const auto& [name, below] : kPlaces) unsetenv(name);
    for (const auto& [name, value] : m_saved) setenv(name.c_str(), value.c_str(), 1);
    if (!m_root.empty()) fs::remove_all(m_root);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  bool Ready() const { return !m_root.empty(); }
  // The files below the home whose bytes hold the text.
  std::vector<fs::path> FilesHolding(const std::string& text) const {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      if (bytes.find(text) != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }
  std::uintmax_t Bytes() const {
    std::uintmax_t total = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root))
      if (entry.is_regular_file()) total += entry.file_size();
    return total;
  }

 private:
  static constexpr std::pair<const char*, const char*> kPlaces[] = {
      {"HOME", "."},
      {"XDG_DATA_HOME", ".local/share"},
      {"XDG_CACHE_HOME", ".cache"},
      {"XDG_CONFIG_HOME", ".config"},
      {"XDG_STATE_HOME", ".local/state"}};
  fs::path m_root;
  std::vector<std::pair<std::string, std::string>> m_saved;
};

std::string Listed(const std::vector<fs::path>& files) {
  std::string text;
  for (const fs::path& file : files) text += file.string() + "\n";
  return text;
}

// The stand-in's pages carry a red heading (#e4393c); a page that painted shows some of it.
constexpr Colour kPageHeading = {228, 57, 60};
// Waits of the pop-up's loop for its next message: its 20 ms timer alone wakes it so often in a
// dozen docking ticks.
constexpr std::size_t kLoopWaits = 20;
const LayoutRect kWebContent = {150, 37, 719, 479};

class WebWindowFlow : public PopupFlow {
 protected:
  bool PageShown() {
    return WaitUntil(
        [&] { return popup->LookAtWeb().ShareNear(kWebContent, kPageHeading) > 0.001; });
  }
};

TEST_F(WebWindowFlow, RulePageOpensBesideThePopupFromTheApiServer) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("titleUI/loteryrule"));
  ASSERT_TRUE(WaitUntil([&] { return popup->WebPlace().has_value(); })) << "the web window opens";
  EXPECT_TRUE(WebWindowDocked()) << "at " << popup->WebPlace()->left << ","
                                 << popup->WebPlace()->top;
  EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/intro.html 200", mark));
  EXPECT_TRUE(PageShown()) << "the rule page paints";
  SaveScreenshot("rule-page");
}

TEST_F(WebWindowFlow, TheMenusHistoryEntriesOpenTheAccountPagesInOneWebWindow) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(LogInByQrCode());
  const std::string token = popup->Tongji("toke");
  ASSERT_EQ(token.size(), 32u);
  struct Entry {
    const char* control;
    const char* type;
  };
  for (const Entry& entry : {Entry{"prizelistUI/exchangehistorybtn", "2"},
                             Entry{"prizelistUI/lotteryhistorybtn", "1"}}) {
    const std::size_t mark = servers->Requests().Mark();
    ASSERT_TRUE(popup->Click("titleUI/listbtn"));
    ASSERT_TRUE(Shows("prizelistUI", "menu/lotteryhistory_normal.png", 11, 8));
    ASSERT_TRUE(popup->Click(entry.control));
    EXPECT_TRUE(
        servers->Requests().WaitFor("api GET /linkHarbor/api/user/checkOnlineStatus", mark));
    EXPECT_TRUE(servers->Requests().WaitFor(
        "api GET /linkHarbor/auth.html?token=" + token + "&type=" + entry.type + " 200", mark))
        << entry.control;
    EXPECT_TRUE(WebWindowDocked()) << entry.control;
    EXPECT_TRUE(PageShown()) << entry.control;
    EXPECT_EQ(popup->WebPlaces().size(), 1u) << "the second page reuses the window";
    SaveScreenshot(std::string("type-") + entry.type);
  }
}

// The account page's URL carries the session token; after a logout nothing in the user's home
// holds it.
TEST_F(WebWindowFlow, AfterAnAccountPageAndALogoutNoFileOfTheHomeHoldsTheToken) {
  TemporaryHome home;
  ASSERT_TRUE(home.Ready());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(LogInByQrCode());
  const std::string token = popup->Tongji("toke");
  ASSERT_EQ(token.size(), 32u);
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("titleUI/listbtn"));
  ASSERT_TRUE(Shows("prizelistUI", "menu/lotteryhistory_normal.png", 11, 8));
  ASSERT_TRUE(popup->Click("prizelistUI/lotteryhistorybtn"));
  ASSERT_TRUE(servers->Requests().WaitFor(
      "api GET /linkHarbor/auth.html?token=" + token + "&type=1 200", mark));
  ASSERT_TRUE(PageShown());

  ASSERT_TRUE(popup->Click("titleUI/listbtn"));
  ASSERT_TRUE(Shows("prizelistUI/closebtn", "menu/close_normal.png"));
  ASSERT_TRUE(popup->Click("prizelistUI/closebtn"));
  ASSERT_TRUE(Shows("linkmengchengUI/exitUI", "exit/exitbg.png"));
  ASSERT_TRUE(popup->Click("linkmengchengUI/exitUI/exitsureBtn"));
  ASSERT_TRUE(popup->WaitForExit());
  EXPECT_EQ(popup->Tongji("toke"), "0");
  EXPECT_EQ(Listed(home.FilesHolding(token)), "");
}

// A page that fills IndexedDB leaves nothing of it on disk: its storage lives for the run only.
TEST_F(WebWindowFlow, APageThatFillsIndexedDbLeavesNothingOnDisk) {
  constexpr int kStoredMiB = 64;
  TemporaryHome home;
  ASSERT_TRUE(home.Ready());
  ASSERT_NO_FATAL_FAILURE(StartProgram({"introStoreMiB=" + std::to_string(kStoredMiB)}));
  const std::size_t mark = servers->Requests().Mark();
  ASSERT_TRUE(popup->Click("titleUI/loteryrule"));
  ASSERT_TRUE(servers->Requests().WaitFor(
      "api GET /linkHarbor/intro.html?stored=" + std::to_string(kStoredMiB) + " 200", mark, 60000))
      << "the page stored its records";
  EXPECT_EQ(Listed(home.FilesHolding(kIntroStoreProbe)), "");
  EXPECT_LT(home.Bytes(), 4u << 20) << "of " << kStoredMiB << " MiB stored";
}

TEST_F(WebWindowFlow, HideButtonClosesTheWebWindowAndHidesThePopupUntilTheHostPlacesIt) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(popup->Click("titleUI/loteryrule"));
  ASSERT_TRUE(WaitUntil([&] { return popup->WebPlace().has_value(); }));
  ASSERT_TRUE(popup->Click("titleUI/hidebtn"));
  EXPECT_TRUE(WaitUntil([&] { return !popup->PopupShown() && !popup->WebPlace(); }));

  // Moving the host while hidden leaves the pop-up hidden: the docking tick respects the user.
  const pid_t pid = PopupPid();
  ASSERT_NE(pid, 0);
  popup->SendToHost("move 700 100");
  ASSERT_TRUE(popup->HostLines().WaitFor("geometry 700 100"));
  EXPECT_TRUE(AwaitLoopWaits(pid, kLoopWaits)) << "the pop-up's loop did not run";
  EXPECT_FALSE(popup->PopupShown());

  popup->SendToHost("place 200 150");
  ASSERT_TRUE(WaitUntil([&] { return popup->PopupShown(); }));
  const auto place = popup->PopupPlace();
  EXPECT_EQ(place->left, 200);
  EXPECT_EQ(place->top, 150);
  EXPECT_TRUE(AwaitLoopWaits(pid, kLoopWaits)) << "the pop-up's loop did not run";
  EXPECT_FALSE(popup->WebPlace()) << "the closed web window stays closed";
  SaveScreenshot("placed");
}

}  // namespace
