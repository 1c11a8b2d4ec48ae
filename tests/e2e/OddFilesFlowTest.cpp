// The real program where a file it opens by name is something odd: kiki.log in its current
// folder, tongji.ini, settings.ini or server.ini beside it, each a FIFO, a folder or a link to a
// FIFO. None holds it up: it docks, follows its host and draws its catalogue, and a fault then
// ends it through the crash filter, which sends its dump. Where settings.ini is the odd one the
// program has no API base and no upload address: it says so in its log, docks and follows, and
// shows the catalogue's tip of a list that did not come ("网络不给力，点击刷新") in place of goods;
// the fault ends it with the dump kept for a later crash.

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/Fault.h"
#include "harness/Polling.h"
#include "harness/PopupFlow.h"
#include "support/Reaper.h"

namespace {

namespace fs = std::filesystem;

enum class Odd { Fifo, Folder, LinkToFifo };

struct OddFile {
  const char* name;
  Odd odd;
};

const char* NameOf(Odd odd) {
  switch (odd) {
    case Odd::Fifo:
      return "Fifo";
    case Odd::Folder:
      return "Folder";
    case Odd::LinkToFifo:
      return "LinkToFifo";
  }
  return "";
}

void PrintTo(const OddFile& c, std::ostream* os) { *os << c.name << " as " << NameOf(c.odd); }

void Make(const fs::path& path, Odd odd) {
  fs::remove(path);
  switch (odd) {
    case Odd::Fifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Odd::Folder:
      fs::create_directory(path);
      std::ofstream(path / "kept") << "kept";
      break;
    case Odd::LinkToFifo:
      ASSERT_EQ(mkfifo((path.parent_path() / "elsewhere").c_str(), 0600), 0);
      fs::create_symlink(path.parent_path() / "elsewhere", path);
      break;
  }
}

class OddFilesFlow : public PopupFlow, public testing::WithParamInterface<OddFile> {
 protected:
  bool SettingsReadable() const { return std::string(GetParam().name) != "settings.ini"; }
  bool LogWritable() const { return std::string(GetParam().name) != "kiki.log"; }
  std::vector<std::string> Dumps() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(popup->Folder()))
      if (entry.path().filename().string().ends_with("Sky.dmp"))
        names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_P(OddFilesFlow, NeitherHoldsThePopupNorKeepsAFaultFromEndingIt) {
  ASSERT_TRUE(display.Started()) << "Xvfb did not start";
  servers = std::make_unique<StandIns>(QuickLogin());
  ASSERT_TRUE(servers->Ready()) << "the stand-in servers did not start";
  popup = std::make_unique<PopupRun>(*servers);
  const fs::path odd = popup->Folder() / GetParam().name;
  ASSERT_NO_FATAL_FAILURE(Make(odd, GetParam().odd));
  const fs::file_type oddType = fs::symlink_status(odd).type();
  ASSERT_TRUE(popup->Start()) << "the pop-up did not dock beside the host";

  if (SettingsReadable()) {
    EXPECT_TRUE(
        WaitForColour("tradelark/goods_1/goods_image", GoodsPictureColour(0), 0.3, kReaperMs))
        << "the catalogue shows";
  } else {
    EXPECT_TRUE(WaitUntil(
        [&] { return popup->Log().find("setting ApiBase is missing") != std::string::npos; },
        kReaperMs))
        << popup->Log();
    EXPECT_TRUE(
        Shows("tradelark_tips/tradelark_netstatus", "tradelark/nointernet.png", 0, 0, kReaperMs))
        << "the catalogue's tip of a list that did not come";
  }

  EXPECT_TRUE(FollowHostTo(PopupRun::kHost.left - 120, kReaperMs)) << "the pop-up follows its host";
  SaveScreenshot("followed");
  ASSERT_TRUE(FaultWhileIdle(popup->PopupPid()));
  const std::optional<int> code = popup->WaitForExit(kReaperMs);
  ASSERT_TRUE(code) << "the faulted program did not end";
  EXPECT_EQ(*code, 128 + SIGSEGV);

  EXPECT_EQ(fs::symlink_status(odd).type(), oddType) << "left as it was";
  if (SettingsReadable()) {
    EXPECT_TRUE(servers->Requests().WaitFor("crash POST", 0, kReaperMs)) << "the dump went out";
    EXPECT_TRUE(Dumps().empty()) << "the sent dump is deleted";
    if (LogWritable()) {
      EXPECT_NE(popup->Log().find("[上传崩溃日志结果：1]"), std::string::npos) << popup->Log();
    }
  } else {
    EXPECT_EQ(servers->Requests().Count("query_goods_list"), 0);
    EXPECT_EQ(servers->Requests().Count("crash POST"), 0);
    EXPECT_EQ(Dumps().size(), 1u) << "the dump stays for a later crash";
  }
}

std::vector<OddFile> AllOddFiles() {
  std::vector<OddFile> cases;
  for (const char* name : {"kiki.log", "tongji.ini", "settings.ini", "server.ini"})
    for (const Odd odd : {Odd::Fifo, Odd::Folder, Odd::LinkToFifo}) cases.push_back({name, odd});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Names, OddFilesFlow, testing::ValuesIn(AllOddFiles()),
                         [](const testing::TestParamInfo<OddFile>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name + "_" + NameOf(info.param.odd);
                         });

}  // namespace
