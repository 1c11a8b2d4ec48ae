// The goods detail with its QR code, the click report and its reply, and the shop link.

#include <string>

#include "CGoodsPage.h"
#include "MainWindowCalls.h"
#include "foundation/InstallFolders.h"
#include "foundation/JsonReply.h"
#include "foundation/LockReport.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/TongjiStore.h"
#include "ui/ControlText.h"
#include "win32/Messages.h"
#include "win32/Shell.h"

namespace {

constexpr UINT_PTR kDetailClosed = static_cast<UINT_PTR>(-1);
constexpr std::size_t kViewsBeforeLoginPrompt = 3;
constexpr char kLoginPrompt[] = "   登录后浏览商品可获得抽奖\r\n            是否立即登录";
constexpr char kChancePrompt[] = "    恭喜您获得一次抽奖机会\r\n            是否前往抽奖";
// The layout lays the name-flag picture over the start of the name's first line.
constexpr char kNameIndent[] = "        ";

// The link up to its query, which carries the affiliate's signature.
std::string WithoutQuery(const std::string& link) {
  return link.substr(0, link.find_first_of("?#"));
}

}  // namespace

void CGoodsPage::BindDetail(DuiLib::CContainerUI* detail) {
  m_pDetail = detail;
  if (!detail) return;
  m_pDetailLoading = detail->FindSubControl(u"loading");
  m_pCloseDetailBtn = detail->FindSubControl(u"closeDetailBtn");
  m_pDetailName = detail->FindSubControl(u"GoodsDetailName");
  m_pDetailOrgPrice = detail->FindSubControl(u"OrgPrice");
  m_pDetailCurPrice = detail->FindSubControl(u"CurPrice");
  m_pBigPng = detail->FindSubControl(u"BigPNG");
  m_pQrCode = detail->FindSubControl(u"QRCode");
}

void CGoodsPage::OpenDetail(std::size_t index) {
  const GoodsItem& goods = m_goods[index];
  m_detailGoodsId = goods.goodsId;
  ShowControl(m_pDetail, true);
  ShowControl(m_pDetailLoading, true);
  ReportUserClick(goods.goodsId);
  if (m_pBigPng) m_pBigPng->SetTag(index);
  // Without a saved picture the loading mark below shows through.
  if (goods.imageState == PictureState::Saved)
    ShowSavedPicture(m_pBigPng, goods.localThumbPath);
  else
    SetControlImage(m_pBigPng, std::string());
  DownloadThumbnail(index);
  const std::string codePath = GetBigImageFolder() + "code.png";
  SetControlImage(m_pQrCode, SaveQrCodeBmp(goods.singleUrl, codePath)
                                 ? codePath
                                 : std::string("tradelark/imageloading.png"));
  SetControlText(m_pDetailName, kNameIndent + goods.name);
  SetControlText(m_pDetailOrgPrice, goods.orgPriceText);
  SetControlText(m_pDetailCurPrice, goods.curPriceText);
}

void CGoodsPage::CloseDetail() {
  if (!MainWindow::IsLoggedIn()) {
    std::set<std::int64_t>& viewed = ViewedGoods();
    if (m_detailGoodsId) viewed.insert(*m_detailGoodsId);
    if (viewed.size() >= kViewsBeforeLoginPrompt)
      MainWindow::ShowCommonTips(MainWindow::TipsMode::Login, kLoginPrompt);
  } else if (m_bNewChance) {
    MainWindow::ShowCommonTips(MainWindow::TipsMode::Lottery, kChancePrompt);
    m_bNewChance = false;
  }
  if (m_pBigPng) m_pBigPng->SetTag(kDetailClosed);
  ShowControl(m_pDetail, false);
  m_detailGoodsId.reset();
}

void CGoodsPage::RetagOpenDetail() {
  if (!m_detailGoodsId || !m_pBigPng) return;
  const UINT_PTR had = m_pBigPng->GetTag();
  UINT_PTR tag = kDetailClosed;
  for (std::size_t i = 0; i < m_goods.size(); ++i) {
    if (m_goods[i].goodsId != *m_detailGoodsId) continue;
    tag = i;
    break;
  }
  m_pBigPng->SetTag(tag);
  // The file of the index it had holds another goods' picture, now or once the new list's
  // picture for that index lands.
  if (tag != had) {
    ShowControl(m_pDetailLoading, true);
    SetControlImage(m_pBigPng, std::string());
  }
  // No picture of the new list is saved yet, and its cell may be on another page.
  if (tag != kDetailClosed) DownloadThumbnail(tag);
}

bool CGoodsPage::OpenPurchaseLink() {
  SendLockReport("点击跳转官网购买", MainWindow::IsLoggedIn() ? "已登录" : "未登录");
  const std::string link = Settings::Get("PurchaseLink");
  const auto result = reinterpret_cast<LONG_PTR>(
      ShellExecuteA(0, "open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return true;
  WriteLog(2, "purchase link not opened (%ld): %s", static_cast<long>(result),
           WithoutQuery(link).c_str());
  return false;
}

void CGoodsPage::ReportUserClick(std::int64_t goodsId) {
  if (!MainWindow::IsLoggedIn()) return;
  const std::string url = Settings::Get("ApiBase") +
                          "/api/qlk/up_user_click?goods_id=" + std::to_string(goodsId) +
                          "&uid=" + GetDeviceGuid();
  // The user waits on its reply, which grants lottery chances: it goes ahead of the pictures, yet
  // on a lane of its own, so a server that holds it never holds up the user's next request.
  m_reports.Send(
      url, MainWindow::GetCookie(),
      [this](bool ok, const char* body, unsigned long length, const char* cookie) {
        return OnUserClickReply(ok, body, length, cookie);
      },
      CHttpWorkerPool::Priority::Report);
}

bool CGoodsPage::OnUserClickReply(bool ok, const char* body, unsigned long, const char*) {
  Json::Value root;
  if (!ok || !ParseJsonReply(body, root) || !root.isObject()) return true;
  const Json::Value& result = GetJsonMember(root, "result");
  // A "result" of another shape carries neither a count nor a chance.
  if (!result.isNull() && !result.isObject()) return true;
  int chances = 0;
  if (GetJsonMember(root, "errcode").isNull() &&
      GetJsonInt(result, "totalChance", chances) != JsonField::WrongType)
    MainWindow::SetChances(chances);
  // Read on an error reply too; the flag waits for the next close of a detail.
  int newChance = 0;
  if (GetJsonInt(result, "newChance", newChance) == JsonField::Read && newChance == 1)
    m_bNewChance = true;
  return true;
}
