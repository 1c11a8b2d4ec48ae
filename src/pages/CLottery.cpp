// The lottery page's controls, the prize configuration with its cached pictures, and the chances
// and balance. The clicks, the draw and the spin are in CLotteryDraw.cpp.

#include "CLottery.h"

#include <memory>
#include <optional>

#include "LotteryReplies.h"
#include "LotterySpin.h"
#include "MainWindowCalls.h"
#include "foundation/InstallFolders.h"
#include "foundation/JsonReply.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/Settings.h"
#include "foundation/TextConversion.h"
#include "foundation/TongjiStore.h"
#include "ui/ControlText.h"

namespace {

// What ReadTongji gives back of a stored value.
constexpr std::size_t kStoredValueMax = 259;

// tongji.ini gives back at most 259 characters, so a longer hash would never read back equal and
// every Show would fetch every picture again; such a hash is stored as its digest instead.
std::string StoredHashOf(const std::string& hash) {
  // A hash of exactly 259 characters is kept as it is, since it reads back whole.
  if (hash.size() <= kStoredValueMax) return hash;
  return "md5:" + Md5Hex(hash);
}

}  // namespace

CLottery::CLottery() = default;
CLottery::~CLottery() = default;

// Looks up the page's controls by name under the panel; any missing one stays null, and without
// lotteryUI neither the start button, the label nor any cell is bound.
void CLottery::Bind(DuiLib::CContainerUI* panel) {
  m_pContainer = panel;
  m_pCloseBtn = Below(panel, u"closebtn");
  auto* lottery = dynamic_cast<DuiLib::CContainerUI*>(Below(panel, u"lotteryUI"));
  if (!lottery) return;
  m_pStartBtn = lottery->FindSubControl(u"lotterystart");
  m_pRemainLabel = lottery->FindSubControl(u"leftnum");
  for (int n = 1; n <= static_cast<int>(kSpinCells); ++n) {
    // One digit after prize_, made as u'0' + n: prize_1 for n = 1, a form that holds only while n
    // stays below 10.
    const std::u16string name = u"prize_" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    auto* cell = dynamic_cast<DuiLib::CContainerUI*>(lottery->FindSubControl(name.c_str()));
    // A missing cell is skipped, so each later cell moves down one place in m_cells, which the
    // spin and the prize pictures address by position.
    if (!cell) continue;
    PrizeCell prize{cell->FindSubControl(u"prize_select"), cell->FindSubControl(u"prize_info")};
    if (prize.highlight) prize.highlight->SetVisible(false);
    m_cells.push_back(prize);
  }
}

void CLottery::BindPrizePanel(DuiLib::CContainerUI* panel) {
  m_pPrizePanel = panel;
  if (!panel) return;
  m_pPrizeImage = panel->FindSubControl(u"prizeImage");
  m_pPrizeCloseBtn = panel->FindSubControl(u"closePTBtn");
  m_pExchangeBtn = panel->FindSubControl(u"exchangeBtn");
  m_pContinueBtn = panel->FindSubControl(u"continueBtn");
}

void CLottery::BindNoPrizePanel(DuiLib::CContainerUI* panel) {
  m_pNoPrizePanel = panel;
  if (!panel) return;
  m_pNoPrizeMsg = panel->FindSubControl(u"errmsg");
  m_pNoPrizeCloseBtn = panel->FindSubControl(u"closeUPTUIBtn");
  m_pAgainBtn = panel->FindSubControl(u"againBtn");
  m_pNoPrizeOkBtn = panel->FindSubControl(u"okBtn");
}

void CLottery::BindNoChancePanel(DuiLib::CContainerUI* panel) {
  m_pNoChancePanel = panel;
  if (!panel) return;
  m_pNoChanceCloseBtn = panel->FindSubControl(u"closeNCBtn");
  m_pLaterBtn = panel->FindSubControl(u"lasterBtn");
}

void CLottery::Show() {
  if (!m_pContainer) return;
  m_pContainer->SetVisible(true);
  RequestLotteryInfo();
}

void CLottery::RequestLotteryInfo() {
  const std::string url = Settings::Get("ApiBase") + "/api/treasure/getLotteryInfo";
  CHttpClient::Get(&m_client, url.c_str(),
                   [this](bool ok, const char* body, unsigned long length, const char* cookie) {
                     return OnLotteryInfoReply(ok, body, length, cookie);
                   });
}

bool CLottery::OnLotteryInfoReply(bool ok, const char* body, unsigned long length, const char*) {
  const ReplyMemoryRelease release(length);
  if (!ok || !body) return true;
  // A body that does not convert from UTF-8 is handled like one that does not parse: logged with
  // its length, and the page keeps what it had.
  const std::optional<std::string> text = TryUtf8ToAnsi(body);
  const std::optional<LotteryConfig> config =
      text ? ReadLotteryConfig(text->c_str()) : std::nullopt;
  if (!config) {
    WriteLog(2, "lottery configuration not read (%lu bytes)", length);
    return true;
  }
  if (config->refused) {
    WriteLog(2, "下发配置信息出错，直接退出");
    return true;
  }
  const std::string hash = StoredHashOf(config->itemsHash);
  // Another configuration's downloads still queued are of no use any more.
  if (!m_pictures || m_pictures->Hash() != hash)
    m_pictures = std::make_unique<CLotteryPictures>(hash);

  const std::string folder = GetLotteryFolder();
  // While reading, the hash is not stored even if every file so far has saved; EndReading stores
  // it once all paths of this configuration are listed and saved.
  m_pictures->BeginReading();
  for (std::size_t i = 0; i < config->items.size(); ++i) {
    const LotteryItem& item = config->items[i];
    // The no-prize item's cell plus eight full turns is where a spin stops unless a draw reply
    // re-aims it: with kSpinCells at 8 and a spin id of 3, 3 + 64 = 67. The last such item sets
    // it; with none the earlier value stays.
    if (item.prizeType == 0)
      m_defaultTarget = static_cast<int>(SpinIdOf(static_cast<unsigned>(item.id)) + 8 * kSpinCells);
    const unsigned index = static_cast<unsigned>(i);
    if (!item.prizeImage.empty()) {
      // Item i's picture is named i.png and goes to m_cells[i], so the order of the items decides
      // which cell shows which picture.
      const std::string path = folder + std::to_string(index) + ".png";
      // A reused file is shown at once through the same handler, as if a download had ended with
      // code 0.
      if (m_pictures->Reuse(path)) {
        OnPrizeImageDownloaded(0, index, path);
      } else {
        m_pictures->Fetch(item.prizeImage, path, [this, index, path](bool saved) {
          OnPrizeImageDownloaded(saved ? 0 : 1, index, path);
        });
      }
    }
    if (!item.prizeIcon.empty()) {
      // Icons only need to be on disk for the prize panel, so their downloads report to no one.
      const std::string path = folder + "icon_" + std::to_string(index) + ".png";
      if (!m_pictures->Reuse(path)) m_pictures->Fetch(item.prizeIcon, path, [](bool) {});
    }
  }
  m_pictures->EndReading();
  return true;
}

bool CLottery::OnPrizeImageDownloaded(int code, unsigned cellIndex, const std::string& path) {
  if (code == 0 && cellIndex < m_cells.size()) SetControlImage(m_cells[cellIndex].picture, path);
  return true;
}

void CLottery::RequestProgress() {
  // The device guid goes in as uid, and the session cookie goes with the request.
  const std::string url = Settings::Get("ApiBase") + "/api/user/getProgress?uid=" + GetDeviceGuid();
  CHttpClient::GetWithCookie(
      &m_client, url.c_str(), MainWindow::GetCookie().c_str(),
      [this](bool ok, const char* body, unsigned long length, const char* replyCookie) {
        return OnProgressReply(ok, body, length, replyCookie);
      });
}

bool CLottery::OnProgressReply(bool ok, const char* body, unsigned long, const char*) {
  // A failed or unreadable reply changes neither the chance count nor the balance badge.
  if (!ok || !body) return true;
  const std::optional<LotteryProgress> progress = ReadProgressReply(body);
  if (!progress) return true;
  SetChances(progress->chances);
  MainWindow::ShowBalanceBadge(progress->balance);
  return true;
}

void CLottery::SetChances(int chances) {
  // The disabled start button is what marks the running spin; without a start button every count
  // is taken.
  if (m_pStartBtn && !m_pStartBtn->IsEnabled()) return;
  m_chances = chances;
  MainWindow::ShowChanceBadge(chances);
  SetControlText(m_pRemainLabel, "剩余" + std::to_string(chances) + "次");
}

DuiLib::CControlUI* CLottery::GetExchangeButton() const { return m_pExchangeBtn; }
