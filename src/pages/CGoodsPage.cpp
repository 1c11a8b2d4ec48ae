// The page's binding, the goods-list request with its refresh and retry timer, and the click
// dispatch. Paging and thumbnails are in CGoodsPagePaging.cpp, the detail in
// CGoodsPageDetail.cpp, the price text in CGoodsPagePrice.cpp.

#include "CGoodsPage.h"

#include <optional>

#include "foundation/JsonReply.h"
#include "foundation/Settings.h"
#include "foundation/UrlText.h"
#include "ui/ControlText.h"

CGoodsPage::CGoodsPage() = default;
CGoodsPage::~CGoodsPage() = default;

void CGoodsPage::Bind(DuiLib::CContainerUI* page) {
  for (char16_t n = u'1'; n <= u'6'; ++n) {
    const std::u16string name = std::u16string(u"goods_") + n;
    GoodsCell cell;
    if (auto* container = ContainerBelow(page, name.c_str())) {
      cell.pContainer = container;
      cell.pImage = Below(container, u"goods_image");
      cell.pImageBtn = Below(container, u"goods_imagebtn");
      cell.pInfo = Below(container, u"goods_info");
      cell.pBuy = Below(container, u"goods_buy");
      cell.pCurPrice = Below(container, u"cur_price");
      cell.pOrgPrice = Below(container, u"org_price");
      cell.pOrgPriceBk = Below(container, u"org_pricebk");
    }
    // The cell is pushed even when goods_N is missing, so cell N stays at index N-1 with all its
    // controls null.
    m_cells.push_back(cell);
  }
  m_pTips = ContainerBelow(page, u"tradelark_tips");
  m_pNetStatus = Below(m_pTips, u"tradelark_netstatus");
  if (auto* paging = ContainerBelow(page, u"gopage")) {
    m_pFirstPage = Below(paging, u"first_page");
    m_pLastPage = Below(paging, u"last_page");
    m_pNextPage = Below(paging, u"next_page");
    for (std::size_t i = 0; i < m_pPages.size(); ++i) {
      const std::u16string name = std::u16string(u"page_") + static_cast<char16_t>(u'1' + i);
      m_pPages[i] = Below(paging, name.c_str());
      // The tag is the page number this button leads to; OnClick passes it to GoToPage.
      if (m_pPages[i]) m_pPages[i]->SetTag(i + 1);
    }
  }
  m_pGoodsMain = Below(page, u"goods_main");
  ShowControl(m_pTips, true);
  // The overlay keeps this loading picture until the first reply either hides it or swaps in the
  // no-internet picture.
  SetControlImage(m_pNetStatus, "tradelark/loading.png");
  RequestGoodsList();
}

void CGoodsPage::RequestGoodsList() {
  if (m_listRequestInFlight) return;
  // The version comes from the server: escaped where it would end or split the request.
  const std::string url = Settings::Get("ApiBase") +
                          "/api/qlk/query_goods_list?pageIndex=1&pageSize=100&timestamp=" +
                          EscapeUrlBreakers(m_strTimestamp);
  // The flag takes Get's result, so when no request is started, a later call or timer tick can try
  // again.
  m_listRequestInFlight =
      CHttpClient::Get(&m_client, url.c_str(),
                       [this](bool ok, const char* body, unsigned long length, const char* cookie) {
                         return OnGoodsListReply(ok, body, length, cookie);
                       });
}

bool CGoodsPage::OnGoodsListReply(bool ok, const char* body, unsigned long length, const char*) {
  // Every timer is killed first, so each reply leaves exactly one refresh or retry timer pending.
  const auto restartTimer = [this](unsigned intervalMs) {
    m_timer.KillAllTimers();
    m_timer.SetTimer(intervalMs, false, [this](unsigned long id) { OnRefreshTimer(id); });
  };
  if (!ok) {
    // A failed reply clears the flag at once. A reply that arrived clears it only when its reading
    // is handed back, so no second request starts while one is still being read.
    m_listRequestInFlight = false;
    // A list already held stays, and so does its refresh period.
    if (m_goods.empty()) {
      ShowControl(m_pTips, true);
      SetControlImage(m_pNetStatus, "tradelark/nointernet.png");
      // 180000 ms: the no-internet overlay stays, and the list is asked for again in 3 minutes.
      restartTimer(kRetryIntervalMs);
    }
    return true;
  }
  // The body is copied into a string before the reading starts, and a null body is read as an
  // empty string.
  CBackgroundJobs::Run<std::optional<GoodsList>>(
      &m_listReading, ReadingOf(body ? std::string(body, length) : std::string(), ReadPageList),
      [this, restartTimer](std::optional<GoodsList>& list) {
        m_listRequestInFlight = false;
        // A reply that is no list changes nothing but the overlay and the refresh period.
        if (list) ParseGoodsList(*list);
        ShowControl(m_pTips, false);
        // 1800000 ms, 30 minutes, whether or not the reply held a list.
        restartTimer(kRefreshIntervalMs);
      });
  return true;
}

std::optional<CGoodsPage::GoodsList> CGoodsPage::ReadPageList(std::string_view body) {
  // The tree is kept on the heap and moved into readFrom, so it is freed together with the list
  // and not when this function returns.
  auto tree = std::make_unique<Json::Value>();
  GoodsListReply reply = ReadGoodsList(body, *tree);
  if (reply.kind != ReplyKind::Accepted) return std::nullopt;
  GoodsList list{std::move(reply.timestamp), {}, std::move(tree)};
  list.goods.reserve(reply.goods.size());
  for (ListedGoods& goods : reply.goods) list.goods.emplace_back(std::move(goods));
  return list;
}

void CGoodsPage::ParseGoodsList(GoodsList& list) {
  // With the same version, the page, its current page and the open detail all stay as they are.
  if (list.timestamp == m_strTimestamp) return;
  // What is still in flight belongs to the old list, whose indexes are about to change.
  m_client.CancelAll();
  m_strTimestamp = std::move(list.timestamp);
  m_goods.swap(list.goods);
  // Ceiling division: 13 goods give (13 + 5) / 6 = 3 pages, and an empty list gives 0.
  m_nPageCount = static_cast<std::uint32_t>((m_goods.size() + kGoodsPerPage - 1) / kGoodsPerPage);
  // Retagging happens before any page is shown, while m_goods already holds the new list.
  RetagOpenDetail();
  ShowPageInFull(1);
}

// A timer tick goes through RequestGoodsList, so it does nothing while a request is in flight.
void CGoodsPage::OnRefreshTimer(unsigned long) { RequestGoodsList(); }

std::set<std::int64_t>& CGoodsPage::ViewedGoods() {
  // A function-local static: one set, shared by every page object, for the whole process.
  static std::set<std::int64_t> viewed;
  return viewed;
}

bool CGoodsPage::OnClick(DuiLib::CControlUI* sender) {
  if (!sender) return false;
  for (const GoodsCell& cell : m_cells) {
    // A click on a cell's picture button, info or buy control opens the goods that the cell's
    // image is tagged with.
    if (sender != cell.pImageBtn && sender != cell.pInfo && sender != cell.pBuy) continue;
    // A cell the layout shows before any list names no goods.
    if (cell.pImage && cell.pImage->GetTag() < m_goods.size()) OpenDetail(cell.pImage->GetTag());
    return true;
  }
  if (sender == m_pNetStatus) {
    RequestGoodsList();
    return false;
  }
  if (sender == m_pFirstPage) {
    GoToPage(1);
    return false;
  }
  if (sender == m_pLastPage) {
    // Steps back one page, and does nothing on page 1.
    if (m_nCurPage > 1) GoToPage(m_nCurPage - 1);
    return true;
  }
  if (sender == m_pNextPage) {
    // Stops at m_nPageCount, which is 5 before any list is read and 0 after an empty one.
    if (m_nCurPage < m_nPageCount) GoToPage(m_nCurPage + 1);
    return true;
  }
  for (DuiLib::CControlUI* button : m_pPages) {
    if (sender != button) continue;
    GoToPage(static_cast<std::uint32_t>(button->GetTag()));
    return true;
  }
  if (sender == m_pCloseDetailBtn) {
    CloseDetail();
    return true;
  }
  if (sender == m_pGoodsMain) {
    OpenPurchaseLink();
    return true;
  }
  return false;
}
