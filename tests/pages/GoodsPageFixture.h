#pragma once
// The real pop-up (main window, layout from the embedded skin, the goods page it binds) beside a
// host window of the test, against an API server of the test on loopback. The server serves the
// goods list the test sets, the reports, and a picture of its own colour for each goods, and
// records every request. Time goes forward through GetTickCount's offset. Needs DISPLAY.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "duilib/UIlib.h"
#include "support/LoopbackServer.h"
#include "support/TempExeFolder.h"
#include "support/popup/PopupFixture.h"

namespace goods_test {

using namespace DuiLib;

// One goods of a list the server sends; the JSON members of a list element.
struct ListedGoods {
  std::int64_t id;
  std::string name;  // UTF-8
  std::uint32_t groupPrice;
  std::uint32_t discountPrice;
  std::string thumbnailUrl;
  std::string singleUrl;
};

// The colour (opaque RGB) of the picture the server serves for a goods index in a list version.
std::uint32_t PictureColour(int index, const std::string& version);
std::string PngOfColour(std::uint32_t rgb, int side = 110);

class GoodsServer {
 public:
  GoodsServer();

  std::string ApiBase() const { return m_server.Url("/linkHarbor"); }
  std::string PictureUrl(int index) const;

  // The list replies from now on: a body with status 200, or a failing status.
  void ReplyList(const std::string& body);
  void FailList(int status = 503);
  // List requests held back until released (each keeps a worker of the program waiting).
  void HoldList() { m_server.Hold(kListHold); }
  void ReleaseList() { m_server.Release(kListHold); }
  // Goods pictures: failing for the given indexes (once each), held back until released.
  void FailPictureOnce(int index);
  void HoldPicture(int index) { m_server.Hold(PictureHold(index)); }
  void ReleasePicture(int index) { m_server.Release(PictureHold(index)); }
  // Every list and picture held back goes.
  void ReleaseAll() { m_server.ReleaseAll(); }
  void EndHolds() { m_server.EndHolds(); }
  // The version whose colours the pictures take (a new list brings new pictures).
  void SetPictureVersion(const std::string& version);
  // The click report's reply.
  void ReplyClick(const std::string& body);

  // The Cookie header of every click report, in order.
  std::vector<std::string> ClickCookies() const;

  // Path and query of every request to a route (its last path segment), in order.
  std::vector<std::string> Requests(const std::string& route) const;
  std::size_t Count(const std::string& route) const { return Requests(route).size(); }
  int PictureRequests(int index) const;
  // What Settle asks how many requests it holds back.
  const LoopbackServer& Server() const { return m_server; }

 private:
  static constexpr const char* kListHold = "list";
  static std::string PictureHold(int index) { return "picture " + std::to_string(index); }
  void Record(const std::string& route, const httplib::Request& req);

  mutable std::mutex m_mutex;
  int m_listStatus = 200;
  std::string m_listBody = "{}";
  std::string m_clickBody = "{}";
  std::string m_pictureVersion = "1";
  std::set<int> m_failOnce;
  std::map<std::string, std::vector<std::string>> m_requests;
  std::map<int, int> m_pictureRequests;
  std::vector<std::string> m_clickCookies;
  // Last, so that it stops (and its handlers end) before what they use goes. Room for every
  // picture of two pages held back at once, and the reports beside them.
  LoopbackServer m_server{32};
};

// A list reply in the server's form.
std::string GoodsListJson(const std::string& timestamp, const std::vector<ListedGoods>& goods);

class GoodsPageTest : public PopupFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // count goods with ids from a base of this test alone (the viewed-goods set is the process's),
  // pictures from the server, names "商品<n>" with n from 1 and prices that tell them apart.
  std::vector<ListedGoods> MakeGoods(int count, const std::string& namePrefix = "商品");
  // Serves the list and waits until the page has read it (page 1 shown).
  void ServeList(const std::string& timestamp, const std::vector<ListedGoods>& goods);
  // The page's first list: the window is created, its request answered and handled.
  void StartWith(const std::string& timestamp, const std::vector<ListedGoods>& goods);
  void StartWithReply(const std::function<void()>& prepareServer);
  // The same with a saved session that the account page logs in with at start; false when no
  // login came of it.
  bool StartLoggedIn(const std::string& timestamp, const std::vector<ListedGoods>& goods);

  // Pumps until the server saw `count` requests to the route, then settles.
  void WaitForRequests(const std::string& route, std::size_t count);
  // The refresh timer's request: 30 minutes on, answered and handled.
  void Refresh();

  CControlUI* Cell(int n, const char16_t* part = nullptr) const;  // n from 1
  CControlUI* Detail(const char16_t* name) const;
  CControlUI* PageButton(int n) const;  // "page_1" .. "page_5"
  std::string Image(CControlUI* control) const;
  // The numbers of the five page buttons.
  std::vector<int> Labels() const;
  // Names of the visible cells, in cell order.
  std::vector<std::string> ShownNames() const;
  std::string ThumbPath(int index) const;  // the saved picture of a goods index
  // The window painted off-screen, as opaque RGB pixels in rows of kWindowWidth; one pixel of
  // it at a window point.
  static constexpr int kWindowWidth = 384, kWindowHeight = 480;
  std::vector<std::uint32_t> PaintedWindow() const;
  std::uint32_t PaintedPixel(int x, int y) const { return PaintedWindow()[y * kWindowWidth + x]; }

  GoodsServer server;
  std::int64_t idBase = 0;
};

}  // namespace goods_test
