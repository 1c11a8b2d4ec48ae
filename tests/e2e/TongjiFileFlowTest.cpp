// The real program started beside a tongji.ini that no ordinary run leaves: a token of sixteen
// million characters (saved by an older version from a login reply), a hand-made value of 50 MB,
// 100 MB of random bytes, a folder under the file's name; and beside a server.ini and a
// settings.ini that carry a line of 50 MB, read by the same reader. Each start attaches to its
// host having spent less than a second of processor time, holds within 10 MB of what an ordinary
// start holds once the catalogue shows, and leaves a stored device id as it was.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "harness/PopupFlow.h"

namespace {

namespace fs = std::filesystem;

constexpr char kStoredGuid[] = "0A1B2C3D-4E5F-4a7b-8C9D-0E1F2A3B4C5D";
constexpr double kAttachCpuBoundSeconds = 1.0;
constexpr double kResidentMarginMiB = 10;

std::string TongjiWithGuid(const std::string& before, const std::string& after = "") {
  return "[Tongji]\r\n" + before + "Guid=" + kStoredGuid + "\r\n" + after;
}

std::string TongjiOfRandomBytes(std::size_t size) {
  std::mt19937_64 random(25);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

struct TongjiCase {
  const char* name;
  void (*make)(const fs::path& folder);
  bool hasGuid;
};

void WriteTongji(const fs::path& folder, const std::string& bytes) {
  std::ofstream(folder / "tongji.ini", std::ios::binary) << bytes;
}

const std::string kFiftyMegabyteComment = "; " + std::string(50u << 20, 'x') + "\r\n";

const TongjiCase kTongjiCases[] = {
    {"Ordinary", [](const fs::path& folder) { WriteTongji(folder, TongjiWithGuid("")); }, true},
    {"SixteenMillionCharacterToken",
     [](const fs::path& folder) {
       WriteTongji(folder, TongjiWithGuid("", "toke=" + std::string(16000000, 't') +
                                                  "\r\nCookie=koa:sess=abc\r\n"));
     },
     true},
    {"FiftyMegabyteValue",
     [](const fs::path& folder) {
       WriteTongji(folder,
                   TongjiWithGuid("toke=t\r\nCookie=" + std::string(50u << 20, 'c') + "\r\n"));
     },
     true},
    {"HundredMegabytesOfRandomBytes",
     [](const fs::path& folder) { WriteTongji(folder, TongjiOfRandomBytes(100u << 20)); }, false},
    {"AFolder", [](const fs::path& folder) { fs::create_directory(folder / "tongji.ini"); }, false},
    {"FiftyMegabyteServerIni",
     [](const fs::path& folder) {
       WriteTongji(folder, TongjiWithGuid(""));
       std::ofstream(folder / "server.ini", std::ios::binary)
           << kFiftyMegabyteComment << "[Other]\r\nShowTradeLark=1\r\n";
     },
     true},
    {"FiftyMegabyteLineInSettingsIni",
     [](const fs::path& folder) {
       WriteTongji(folder, TongjiWithGuid(""));
       std::ofstream(folder / "settings.ini", std::ios::binary | std::ios::app)
           << kFiftyMegabyteComment;
     },
     true},
};

class TongjiFileFlow : public PopupFlow {
 protected:
  struct StartUse {
    double attachCpuSeconds = 0;
    double residentMiB = 0;
  };

  // Starts the program beside the case's tongji.ini and waits until the catalogue shows; nothing
  // when it does not.
  std::optional<StartUse> StartBeside(const TongjiCase& c) {
    servers = std::make_unique<StandIns>(QuickLogin());
    popup = std::make_unique<PopupRun>(*servers);
    c.make(popup->Folder());
    const auto started = std::chrono::steady_clock::now();
    if (!servers->Ready() || !popup->Start()) {
      ADD_FAILURE() << "the pop-up did not attach and show beside the host";
      return std::nullopt;
    }
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForColour("tradelark/goods_1/goods_image", GoodsPictureColour(0)))
        << "the catalogue shows";
    const StartUse start{popup->UseAtAttach().cpuSeconds,
                         ProcessUseOf(popup->PopupPid()).residentMiB};
    std::printf(
        "%-32s beside its host after %5.2f s, processor time at attach %5.2f s, resident after "
        "start %6.1f MiB\n",
        c.name, std::chrono::duration<double>(shown - started).count(), start.attachCpuSeconds,
        start.residentMiB);
    return start;
  }
};

TEST_F(TongjiFileFlow, AnyFileStartsAtOnceWithinTheMemoryOfAnOrdinaryStart) {
  ASSERT_TRUE(display.Started()) << "Xvfb did not start";
  double ordinaryMiB = 0;
  for (const TongjiCase& c : kTongjiCases) {
    SCOPED_TRACE(c.name);
    const std::optional<StartUse> start = StartBeside(c);
    if (start) {
      EXPECT_LT(start->attachCpuSeconds, kAttachCpuBoundSeconds);
      if (ordinaryMiB == 0) ordinaryMiB = start->residentMiB;
      EXPECT_LT(start->residentMiB, ordinaryMiB + kResidentMarginMiB);
      if (c.hasGuid) {
        EXPECT_EQ(popup->Tongji("Guid"), kStoredGuid);
      }
    }
    popup.reset();
    servers.reset();
  }
}

}  // namespace
