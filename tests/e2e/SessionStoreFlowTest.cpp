// The session the real program keeps in tongji.ini: a login server that answers a stored
// session's token login with a token tongji.ini could not give back (line breaks, a zero, quotes,
// more than a login URL carries) leaves no session stored rather than a mix or a changed token,
// and the device id stays; and a rewrite of tongji.ini killed between its write and its rename
// leaves nothing beside it once the program has started again.

#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "win32/FileRewrite.h"
#include "win32/Profile.h"

namespace {

namespace fs = std::filesystem;

constexpr char kGuid[] = "0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D";

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The files beside tongji.ini whose names begin with its own, but for those listed.
std::vector<std::string> BesideTongji(const fs::path& folder,
                                      const std::vector<std::string>& listed) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tongji.ini", 0) != 0 || name == "tongji.ini") continue;
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) names.push_back(name);
  }
  return names;
}

int g_stoppedSignal = -1;
void StopBeforeRename(const std::string&) {
  (void)!write(g_stoppedSignal, "w", 1);
  for (;;) pause();
}

// A writer of the program's own profile code, killed once its new file is written whole and
// before it is renamed over the target.
bool KillARewriteBeforeItsRename(const fs::path& file, const char* key, const char* value) {
  int stopped[2];
  if (pipe(stopped) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    g_stoppedSignal = stopped[1];
    rewrite_testing::SetBeforeRename(StopBeforeRename);
    WritePrivateProfileStringA("Tongji", key, value, file.c_str());
    _exit(1);
  }
  close(stopped[1]);
  char written = 0;
  const bool reached = read(stopped[0], &written, 1) == 1;
  close(stopped[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return reached;
}

class SessionStoreFlow : public PopupFlow {};

TEST_F(SessionStoreFlow, ATokenTongjiCannotGiveBackLeavesNoSessionStoredAndTheDeviceId) {
  ASSERT_NO_FATAL_FAILURE(
      StartProgram(QuickLogin(), std::string("[Tongji]\r\nGuid=") + kGuid + "\r\n"));
  ASSERT_TRUE(LogInByQrCode());
  ASSERT_TRUE(WaitUntil([&] { return popup->Tongji("toke").size() == 32; }));
  const std::string stored = Contents(popup->Folder() / "tongji.ini");
  popup.reset();

  const struct {
    const char* name;
    std::string token;
  } cases[] = {
      {"line breaks", "NEW\r\nTAIL"},
      {"a zero", std::string("NEW\0TAIL", 8)},
      {"quotes", "\"quoted\""},
      {"65,536 characters", std::string(65536, 't')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        servers->Control("loginToken=" + Json::writeString(Json::StreamWriterBuilder(), c.token)));
    const std::size_t mark = servers->Requests().Mark();
    popup = std::make_unique<PopupRun>(*servers, stored);
    ASSERT_TRUE(popup->Start());
    EXPECT_TRUE(servers->Requests().WaitFor("api GET /linkHarbor/api/user/login?", mark))
        << "the stored session logs in";
    EXPECT_TRUE(WaitUntil([&] { return popup->Tongji("toke") == "0"; }))
        << "the stored session goes: " << popup->Tongji("toke").substr(0, 40);
    EXPECT_EQ(popup->Tongji("Cookie"), "0");
    EXPECT_EQ(popup->Tongji("Guid"), kGuid);
    EXPECT_EQ(Occurrences(popup->Log(), "session not saved"), 1u) << popup->Log();
    popup.reset();
  }
}

TEST_F(SessionStoreFlow, ACopyAKilledRewriteLeftBesideTongjiGoesAtTheNextStart) {
  ASSERT_TRUE(display.Started()) << "Xvfb did not start";
  servers = std::make_unique<StandIns>(QuickLogin());
  ASSERT_TRUE(servers->Ready());
  const std::string before = std::string("[Tongji]\r\nGuid=") + kGuid + "\r\n";
  popup = std::make_unique<PopupRun>(*servers, before);
  const fs::path folder = popup->Folder();
  std::ofstream(folder / "tongji.ini.bak") << "a user's copy";
  ASSERT_TRUE(KillARewriteBeforeItsRename(folder / "tongji.ini", "toke", "secret"));
  const std::vector<std::string> left = BesideTongji(folder, {"tongji.ini.bak"});
  ASSERT_EQ(left.size(), 1u) << "the killed rewrite left its copy";
  EXPECT_NE(Contents(folder / left[0]).find("toke=secret"), std::string::npos);

  ASSERT_TRUE(popup->Start());
  EXPECT_EQ(BesideTongji(folder, {"tongji.ini.bak"}), std::vector<std::string>{});
  EXPECT_EQ(Contents(folder / "tongji.ini"), before) << "tongji.ini is whole, as it was";
  EXPECT_EQ(Contents(folder / "tongji.ini.bak"), "a user's copy");
}

}  // namespace
