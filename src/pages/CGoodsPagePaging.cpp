// Paging: six goods a page in the cells, the five numbered page buttons, the thumbnails saved
// beside the executable, and the report of the goods shown on a page.

#include <string>

#include "CGoodsPage.h"
#include "MainWindowCalls.h"
#include "duilib/CButtonUI.h"
#include "duilib/CLabelUI.h"
#include "duilib/CPaintManagerUI.h"
#include "foundation/InstallFolders.h"
#include "foundation/Settings.h"
#include "foundation/TextConversion.h"
#include "ui/ControlText.h"
#include "win32/Files.h"

namespace {

constexpr char kImageLoading[] = "tradelark/imageloading.png";
constexpr char16_t kCurrentPageImage[] = u"tradelark/curpage.png";
constexpr DWORD kCurrentPageColor = 0xFFFFFFFF;
constexpr DWORD kOtherPageColor = 0xFF888888;

}  // namespace

void CGoodsPage::ShowSavedPicture(DuiLib::CControlUI* control, const std::string& path) {
  if (control) control->SetAttribute(u"bkimage", AnsiToUnicode(path).c_str());
}

void CGoodsPage::GoToPage(std::uint32_t page) {
  if (page == m_nCurPage) return;
  ShowPageInFull(page);
}

void CGoodsPage::ShowPageInFull(std::uint32_t page) {
  m_nCurPage = page;
  ShowPageCells();
  // The current page in the middle label where it can be, and no label past the last page;
  // with fewer than five pages the labels start at 1.
  std::uint64_t first = 1;
  if (page > 2 && page + std::uint64_t{2} <= m_nPageCount)
    first = page - 2;
  else if (page > 2 && m_nPageCount >= m_pPages.size())
    first = m_nPageCount - (m_pPages.size() - 1);
  for (std::size_t i = 0; i < m_pPages.size(); ++i)
    SetPageLabel(m_pPages[i], static_cast<int>(first + i));
  SendGoodsShowReport();
}

void CGoodsPage::ShowPageCells() {
  if (m_nCurPage == 0) return;
  const std::uint64_t firstIndex = (std::uint64_t{m_nCurPage} - 1) * kGoodsPerPage;
  for (std::size_t k = 0; k < m_cells.size(); ++k) {
    const GoodsCell& cell = m_cells[k];
    const std::uint64_t index = firstIndex + k;
    // A cell without goods is hidden: a short last page shows fewer, a page past the list none.
    ShowControl(cell.pContainer, index < m_goods.size());
    if (index >= m_goods.size()) continue;
    const GoodsItem& goods = m_goods[index];
    if (cell.pImage) cell.pImage->SetTag(index);
    if (goods.imageState == PictureState::Saved) {
      ShowSavedPicture(cell.pImage, goods.localThumbPath);
    } else {
      SetControlImage(cell.pImage, kImageLoading);
      DownloadThumbnail(index);
    }
    SetControlText(cell.pInfo, goods.name);
    SetControlText(cell.pCurPrice, goods.curPriceText);
    SetControlText(cell.pOrgPrice, goods.orgPriceText);
    // The strike-through line is as wide as the full price's text, measured once it is set.
    auto* orgPrice = dynamic_cast<DuiLib::CLabelUI*>(cell.pOrgPrice);
    if (orgPrice && cell.pOrgPriceBk) {
      RECT line = cell.pOrgPriceBk->GetPos();
      line.right = line.left + orgPrice->GetTextSize().cx;
      cell.pOrgPriceBk->SetPos(line);
    }
  }
}

void CGoodsPage::SetPageLabel(DuiLib::CControlUI* button, int page) {
  if (!button) return;
  button->SetTag(static_cast<UINT_PTR>(page));
  SetControlText(button, std::to_string(page));
  const bool current = static_cast<std::uint32_t>(page) == m_nCurPage;
  if (auto* pageButton = dynamic_cast<DuiLib::CButtonUI*>(button)) {
    pageButton->SetNormalImage(current ? kCurrentPageImage : u"");
    pageButton->SetTextColor(current ? kCurrentPageColor : kOtherPageColor);
  }
}

void CGoodsPage::SendGoodsShowReport() {
  std::string ids;
  const std::uint64_t firstIndex = (std::uint64_t{m_nCurPage} - 1) * kGoodsPerPage;
  for (std::uint64_t index = firstIndex;
       index < firstIndex + kGoodsPerPage && index < m_goods.size(); ++index) {
    if (!ids.empty()) ids += ',';
    ids += std::to_string(m_goods[index].goodsId);
  }
  if (ids.empty()) return;
  const std::string url = Settings::Get("ApiBase") + "/api/qlk/up_goods_show?goods_ids=" + ids;
  m_reports.Send(url, MainWindow::GetCookie(),
                 [this](bool ok, const char* body, unsigned long length, const char* cookie) {
                   return OnGoodsShowReply(ok, body, length, cookie);
                 });
}

bool CGoodsPage::OnGoodsShowReply(bool, const char*, unsigned long, const char*) { return true; }

void CGoodsPage::DownloadThumbnail(std::size_t index) {
  if (index >= m_goods.size()) return;
  GoodsItem& goods = m_goods[index];
  if (goods.imageState != PictureState::None || goods.thumbnailUrl.empty()) return;
  const std::string path = GetSmallImageFolder() + std::to_string(index + 1) + ".png";
  if (CHttpClient::Download(&m_client, goods.thumbnailUrl.c_str(), path.c_str(),
                            [this, path, index](int code, const char*) {
                              return OnThumbnailDownloaded(code, path, index);
                            }))
    goods.imageState = PictureState::Fetching;
}

bool CGoodsPage::OnThumbnailDownloaded(int code, const std::string& path, std::size_t index) {
  if (index >= m_goods.size()) return true;
  GoodsItem& goods = m_goods[index];
  if (code != 0 || !PathFileExistsA(path.c_str())) {
    goods.imageState = PictureState::None;
    return true;
  }
  goods.imageState = PictureState::Saved;
  goods.localThumbPath = path;
  // The file may have held another goods' picture: whatever showed it shows the new one.
  const GoodsCell* cell =
      index % kGoodsPerPage < m_cells.size() ? &m_cells[index % kGoodsPerPage] : nullptr;
  if (cell && cell->pImage && cell->pImage->GetManager())
    cell->pImage->GetManager()->RemoveImage(AnsiToUnicode(path).c_str());
  if (m_pBigPng && m_pBigPng->GetTag() == index) {
    SetControlImage(m_pBigPng, path);
    ShowControl(m_pDetailLoading, false);
  }
  if (cell && cell->pImage && cell->pImage->GetTag() == index) SetControlImage(cell->pImage, path);
  return true;
}
