#pragma once
// The goods catalogue: the list from the API server, six goods a page with thumbnails and
// prices, the paging buttons, and the detail view with the QR code of the purchase link. The
// list is refreshed every 30 minutes, and retried every 3 minutes while none could be read.
// A goods is known on the page by its index in m_goods; whatever the server sends is checked
// before it is read, so that no reply can make the page read beyond its list.
// UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"
#include "foundation/CBackgroundJobs.h"
#include "foundation/CHttpClient.h"
#include "foundation/CReportSender.h"
#include "foundation/CTimerObserver.h"
#include "replies/GoodsListReply.h"

class CGoodsPage {
 public:
  // The goods' picture: none saved yet in this run, its download in flight (a goods shown again
  // meanwhile waits for it rather than asking again), or saved at localThumbPath.
  enum class PictureState { None, Fetching, Saved };

  // One goods of the list as the reply named it, with its picture.
  struct GoodsItem : ListedGoods {
    GoodsItem() = default;
    explicit GoodsItem(ListedGoods listed) : ListedGoods(std::move(listed)) {}

    PictureState imageState = PictureState::None;
    std::string localThumbPath;
  };

  // A list read from its reply (on the reading thread) as the page takes it.
  struct GoodsList {
    std::string timestamp;
    std::vector<GoodsItem> goods;
    // What the goods were read from, freed with what the page leaves of the list, on the
    // reading thread once the page has the goods.
    std::unique_ptr<const Json::Value> readFrom;
  };

  // The controls of one of the six cells; null where the layout lacks one.
  struct GoodsCell {
    DuiLib::CControlUI* pContainer = nullptr;
    DuiLib::CControlUI* pImage = nullptr;  // its tag: the index of the goods it shows
    DuiLib::CControlUI* pImageBtn = nullptr;
    DuiLib::CControlUI* pInfo = nullptr;
    DuiLib::CControlUI* pBuy = nullptr;
    DuiLib::CControlUI* pCurPrice = nullptr;
    DuiLib::CControlUI* pOrgPrice = nullptr;
    DuiLib::CControlUI* pOrgPriceBk = nullptr;  // the strike-through line over the full price
  };

  static constexpr unsigned kGoodsPerPage = 6;
  static constexpr unsigned kRefreshIntervalMs = 1800000;
  static constexpr unsigned kRetryIntervalMs = 180000;

  CGoodsPage();
  ~CGoodsPage();
  CGoodsPage(const CGoodsPage&) = delete;
  CGoodsPage& operator=(const CGoodsPage&) = delete;

  // The goods page "tradelark"; starts the first list request.
  void Bind(DuiLib::CContainerUI* page);
  // The detail overlay "TradelarkDetailInfo".
  void BindDetail(DuiLib::CContainerUI* detail);
  // True when the click was the page's.
  bool OnClick(DuiLib::CControlUI* sender);

  // Nothing while a list request is in flight: its reply serves this call too.
  void RequestGoodsList();
  // A completed reply is read on a thread of its own (a long list takes longer than a frame), and
  // the page counts its request in flight until the reading is handed back.
  bool OnGoodsListReply(bool ok, const char* body, unsigned long length, const char* cookie);
  // The reading of a list reply, on a thread of its own: nothing when it holds no list.
  static std::optional<GoodsList> ReadPageList(std::string_view body);
  // Takes a successful reply; a reply with a new version replaces the list and shows page 1.
  // The list replaced is left in list, to be freed where list goes (off the UI thread).
  void ParseGoodsList(GoodsList& list);
  void OnRefreshTimer(unsigned long timerId);

  // Makes the page current and shows it; nothing when it already is.
  void GoToPage(std::uint32_t page);
  void ShowPageCells();
  void SetPageLabel(DuiLib::CControlUI* button, int page);
  // Nothing while the picture is saved or being fetched.
  void DownloadThumbnail(std::size_t index);
  bool OnThumbnailDownloaded(int code, const std::string& path, std::size_t index);
  bool OnGoodsShowReply(bool ok, const char* body, unsigned long length, const char* cookie);

  // Sends the click report when a user is logged in.
  void ReportUserClick(std::int64_t goodsId);
  bool OnUserClickReply(bool ok, const char* body, unsigned long length, const char* cookie);
  // Writes the QR code of text to path as a 24-bit BMP, 8 pixels a module; false when no code
  // could be made or the file was not written whole.
  static bool SaveQrCodeBmp(std::string text, std::string path);

  // The goods whose detail was closed while logged out, for the whole process.
  static std::set<std::int64_t>& ViewedGoods();

 private:
  // Page 1 of a newly read list, shown in full even when page 1 is current already.
  void ShowPageInFull(std::uint32_t page);
  void SendGoodsShowReport();
  // A goods picture saved in this run. Its decode in the kit is dropped each time its file is
  // written (OnThumbnailDownloaded), so showing it again reuses that decode rather than reading
  // the file on every page turn.
  static void ShowSavedPicture(DuiLib::CControlUI* control, const std::string& path);
  void OpenDetail(std::size_t index);
  void CloseDetail();
  // False when the shell did not open it: no web link (refused), or no opener.
  bool OpenPurchaseLink();
  // After a new list: the tag of the open detail follows its goods into the new list, and its
  // picture is that goods' own file once it lands, never the file of the index it had.
  void RetagOpenDetail();

  DuiLib::CContainerUI* m_pTips = nullptr;
  DuiLib::CControlUI* m_pNetStatus = nullptr;
  DuiLib::CContainerUI* m_pDetail = nullptr;
  DuiLib::CControlUI* m_pDetailLoading = nullptr;
  DuiLib::CControlUI* m_pCloseDetailBtn = nullptr;
  DuiLib::CControlUI* m_pDetailName = nullptr;
  DuiLib::CControlUI* m_pDetailOrgPrice = nullptr;
  DuiLib::CControlUI* m_pDetailCurPrice = nullptr;
  DuiLib::CControlUI* m_pBigPng = nullptr;  // its tag: the index of the goods shown, -1 closed
  DuiLib::CControlUI* m_pQrCode = nullptr;
  std::vector<GoodsCell> m_cells;
  DuiLib::CControlUI* m_pGoodsMain = nullptr;
  DuiLib::CControlUI* m_pFirstPage = nullptr;
  DuiLib::CControlUI* m_pLastPage = nullptr;
  DuiLib::CControlUI* m_pNextPage = nullptr;
  std::array<DuiLib::CControlUI*, 5> m_pPages{};
  CHttpClient m_client;
  // The goods-shown and click reports: a new list drops none of them.
  CReportSender m_reports;
  CTimerObserver m_timer;
  std::uint32_t m_nCurPage = 0;
  std::uint32_t m_nPageCount = 5;
  bool m_bNewChance = false;
  std::vector<GoodsItem> m_goods;
  std::string m_strTimestamp;
  bool m_listRequestInFlight = false;
  // The goods of the open detail, kept by id: a list read meanwhile may move or drop it.
  std::optional<std::int64_t> m_detailGoodsId;
  // Last, so that its readings are dropped before anything they would touch goes.
  CBackgroundJobs m_listReading;
};
