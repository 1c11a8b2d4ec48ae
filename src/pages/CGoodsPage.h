#pragma once
// The goods catalogue: the list from the API server, six goods a page with thumbnails and
// prices, the paging buttons, and the detail view with the QR code of the purchase link. The
// list is refreshed every 30 minutes, and retried every 3 minutes while none could be read.
// UI thread only.

#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"
#include "foundation/CHttpClient.h"
#include "foundation/CTimerObserver.h"

class CGoodsPage {
 public:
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

 private:
  CHttpClient m_client;
  CTimerObserver m_timer;
};
