/*
 * Sets up a loopback HTTP server that plays the goods API, and a fixture that drives the real
 * pop-up against it. GoodsServer adds its routes in the constructor and starts serving at the end
 * of it. Every handler except login records the request's path and query under a route name, and
 * the list and picture handlers can be held back by named holds before they answer. The setters
 * the tests call and the getters they read share one mutex with the handlers, which run on the
 * server's threads. GoodsPageTest builds goods lists, opens the pop-up, waits on recorded request
 * counts and reads controls and off-screen paintings of the window.
 */
#include "GoodsPageFixture.h"

#include <json/json.h>

#include "foundation/InstallFolders.h"
#include "foundation/TextConversion.h"
#include "support/MessagePump.h"

namespace goods_test {

namespace {

// Write callback for cairo_surface_write_to_png_stream: each chunk is appended to the std::string
// given as closure, so the whole PNG builds up in memory; it always reports success.
cairo_status_t AppendPng(void* target, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The last path segment of a request path.
std::string RouteOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The path with the query as sent. The query is looked for in the raw target only when cpp-httplib
// parsed parameters, and everything from the '?' is appended to the path.
std::string Target(const httplib::Request& req) {
  std::string target = req.path;
  if (!req.params.empty()) {
    // cpp-httplib decodes the query; the raw target keeps what went on the wire.
    const auto query = req.target.find('?');
    if (query != std::string::npos) target += req.target.substr(query);
  }
  return target;
}

}  // namespace

// The index and the version's hash are mixed into one 32-bit value, so a new version gives new
// colours for the same indexes. The low 24 bits are kept as RGB, and OR-ing 0x101010 puts at least
// 0x10 into each channel, so the colour is never black. std::hash is only fixed within one
// process, which is enough since server and checks share it.
std::uint32_t PictureColour(int index, const std::string& version) {
  const std::uint32_t seed = static_cast<std::uint32_t>(index) * 2654435761u ^
                             static_cast<std::uint32_t>(std::hash<std::string>{}(version));
  return (seed & 0xFFFFFF) | 0x101010;
}

// Paints a side by side RGB24 surface in one colour and encodes it as PNG bytes. Each channel is
// scaled from 0..255 to cairo's 0..1, e.g. 0x80 becomes about 0.502.
std::string PngOfColour(std::uint32_t rgb, int side) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
  cairo_paint(cr);
  // The context is released first; the surface itself lives until its PNG is written.
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  cairo_surface_destroy(surface);
  return png;
}

GoodsServer::GoodsServer() {
  const std::string api = "/linkHarbor/api";
  m_server.Get(api + "/qlk/query_goods_list", [this](const auto& req, auto& res) {
    Record("query_goods_list", req);
    // The hold is awaited before the mutex is taken, so a held list request blocks neither the
    // setters nor other handlers. The reply is read after release, so it is whatever ReplyList or
    // FailList set last.
    m_server.AwaitRelease(kListHold);
    std::lock_guard lock(m_mutex);
    res.status = m_listStatus;
    res.set_content(m_listBody, "application/json; charset=utf-8");
  });
  // Both report routes answer an empty JSON object and are recorded under their last path segment,
  // "up_goods_show" and "lockReport".
  for (const char* route : {"/qlk/up_goods_show", "/report/lockReport"}) {
    m_server.Get(api + route, [this](const auto& req, auto& res) {
      Record(RouteOf(req.path), req);
      res.set_content("{}", "application/json");
    });
  }
  m_server.Get(api + "/qlk/up_user_click", [this](const auto& req, auto& res) {
    Record("up_user_click", req);
    std::lock_guard lock(m_mutex);
    // Kept per click in arrival order, so tests can check which session cookie each click report
    // carried.
    m_clickCookies.push_back(req.get_header_value("Cookie"));
    res.set_content(m_clickBody, "application/json");
  });
  // The token login of a saved session: the session cookie comes with the reply.
  m_server.Get(api + "/user/login", [](const auto&, auto& res) {
    // The reply's cookie differs from the koa:sess=session0 that StartLoggedIn saves. That lets a
    // test tell which one the program sends afterwards. This route is never recorded.
    res.set_header("Set-Cookie", "koa:sess=session1; path=/");
    res.set_content(R"({"nickname":"测试","headimg":"","token":"token1"})", "application/json");
  });
  // The regex captures the goods index. The count is raised before the hold is awaited, so
  // PictureRequests includes requests still held back.
  m_server.Get(R"(/linkHarbor/img/goods/(\d+)\.png)", [this](const auto& req, auto& res) {
    const int index = std::stoi(req.matches[1]);
    {
      std::lock_guard lock(m_mutex);
      ++m_pictureRequests[index];
    }
    m_server.AwaitRelease(PictureHold(index));
    std::lock_guard lock(m_mutex);
    // A failing index is removed as it is served, so only the first answer after FailPictureOnce
    // is a 404 and the next request gets the picture.
    if (m_failOnce.erase(index)) return void(res.status = 404);
    // The colour comes from the version at answer time, so a release after SetPictureVersion
    // serves the new colour.
    res.set_content(PngOfColour(PictureColour(index, m_pictureVersion)), "image/png");
  });
  m_server.Start();
}

std::string GoodsServer::PictureUrl(int index) const {
  return m_server.Url("/linkHarbor/img/goods/" + std::to_string(index) + ".png");
}

// Also resets the status to 200 after a FailList.
void GoodsServer::ReplyList(const std::string& body) {
  std::lock_guard lock(m_mutex);
  m_listStatus = 200;
  m_listBody = body;
}

// Status and body stay in force until the next ReplyList.
void GoodsServer::FailList(int status) {
  std::lock_guard lock(m_mutex);
  m_listStatus = status;
  m_listBody = "busy";
}

void GoodsServer::FailPictureOnce(int index) {
  std::lock_guard lock(m_mutex);
  m_failOnce.insert(index);
}

void GoodsServer::SetPictureVersion(const std::string& version) {
  std::lock_guard lock(m_mutex);
  m_pictureVersion = version;
}

void GoodsServer::ReplyClick(const std::string& body) {
  std::lock_guard lock(m_mutex);
  m_clickBody = body;
}

// Returned by value under the mutex, so the caller reads a snapshot while handlers keep appending.
std::vector<std::string> GoodsServer::ClickCookies() const {
  std::lock_guard lock(m_mutex);
  return m_clickCookies;
}

// An unknown route gives an empty list without adding an entry to the map.
std::vector<std::string> GoodsServer::Requests(const std::string& route) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_requests.find(route);
  return found == m_requests.end() ? std::vector<std::string>{} : found->second;
}

// 0 for an index never requested, without adding it to the map.
int GoodsServer::PictureRequests(int index) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_pictureRequests.find(index);
  return found == m_pictureRequests.end() ? 0 : found->second;
}

// Keyed by the name the handler passes, not by the full path.
void GoodsServer::Record(const std::string& route, const httplib::Request& req) {
  std::lock_guard lock(m_mutex);
  m_requests[route].push_back(Target(req));
}

// Builds {"result":{"timestamp":…,"list":[…]}}. The list is set to an empty array first, so zero
// goods still give "list":[] rather than null. The big image repeats the thumbnail URL, and the
// group link is the single link plus "&group=1". emitUTF8 keeps the Chinese names as UTF-8, and
// empty indentation writes one line.
std::string GoodsListJson(const std::string& timestamp, const std::vector<ListedGoods>& goods) {
  Json::Value root;
  root["result"]["timestamp"] = timestamp;
  root["result"]["list"] = Json::Value(Json::arrayValue);
  for (const ListedGoods& g : goods) {
    Json::Value item;
    item["goods_id"] = static_cast<Json::Int64>(g.id);
    item["goods_name"] = g.name;
    item["goods_thumbnail_url"] = g.thumbnailUrl;
    item["bigimage_url"] = g.thumbnailUrl;
    item["min_group_price"] = g.groupPrice;
    item["discount_price"] = g.discountPrice;
    item["single_url"] = g.singleUrl;
    item["group_url"] = g.singleUrl + "&group=1";
    root["result"]["list"].append(item);
  }
  Json::StreamWriterBuilder writer;
  writer["emitUTF8"] = true;
  writer["indentation"] = "";
  return Json::writeString(writer, root);
}

// Nothing more is prepared when the base fixture skipped or failed. The static base moves by
// 100000 per test, e.g. the first test gets 7300000000000 and the second 7300000100000. So as long
// as a test makes fewer than 100000 goods, its ids differ from every earlier test's in the
// process.
void GoodsPageTest::SetUp() {
  PopupFixture::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  static std::int64_t nextBase = 7300000000000;
  idBase = nextBase;
  nextBase += 100000;
  // Settling is given the server so it can count the requests still held back.
  WriteSettings(server.ApiBase(), "PurchaseLink=https://shop.example/?pid=1&fromCustomerMall=1\n");
  SettleBeside(server.Server());
}

void GoodsPageTest::TearDown() {
  // Holds end before the base teardown, so no handler stays blocked while the pop-up and the
  // server go away.
  server.EndHolds();
  PopupFixture::TearDown();
}

// Goods i gets id idBase+i, the name prefix plus i+1, group price 1090+100i and discount 505+100i
// (i=2 gives 1290 and 705), and the server's picture of index i.
std::vector<ListedGoods> GoodsPageTest::MakeGoods(int count, const std::string& namePrefix) {
  std::vector<ListedGoods> goods;
  for (int i = 0; i < count; ++i) {
    const std::int64_t id = idBase + i;
    goods.push_back({id, namePrefix + std::to_string(i + 1),
                     static_cast<std::uint32_t>(1000 + i * 100 + 90),
                     static_cast<std::uint32_t>(500 + i * 100 + 5), server.PictureUrl(i),
                     "http://127.0.0.1:1/shop/goods?goods_id=" + std::to_string(id)});
  }
  return goods;
}

void GoodsPageTest::ServeList(const std::string& timestamp, const std::vector<ListedGoods>& goods) {
  server.ReplyList(GoodsListJson(timestamp, goods));
}

void GoodsPageTest::StartWith(const std::string& timestamp, const std::vector<ListedGoods>& goods) {
  StartWithReply([&] { ServeList(timestamp, goods); });
}

// The server is prepared before the pop-up opens, so the first list request meets the prepared
// reply. The call returns once that request was seen and settled.
void GoodsPageTest::StartWithReply(const std::function<void()>& prepareServer) {
  prepareServer();
  OpenPopupOnPinnedTicks();
  if (HasFatalFailure()) return;
  WaitForRequests("query_goods_list", 1);
}

// Appends a sign key to the settings and saves a token with an older session cookie. Then it pumps
// until the account page reports a login, and returns false if that never happens in time.
bool GoodsPageTest::StartLoggedIn(const std::string& timestamp,
                                  const std::vector<ListedGoods>& goods) {
  m_folder.Write("settings.ini", m_folder.Read("settings.ini") + "LoginSignKey=0123456789ABCDEF\n");
  m_folder.Write("tongji.ini", "[Tongji]\ntoke=token1\nCookie=koa:sess=session0\n");
  StartWith(timestamp, goods);
  return PumpUntil([&] { return m_popup && m_popup->GetWxLogin()->IsLoggedIn(); });
}

// A failed ASSERT_TRUE returns from this helper only; its message gives the seen and wanted
// counts.
void GoodsPageTest::WaitForRequests(const std::string& route, std::size_t count) {
  ASSERT_TRUE(PumpUntil([&] { return server.Count(route) >= count; }))
      << route << ": " << server.Count(route) << " of " << count;
  Settle();
}

// Time moves just past the refresh interval, and the wait asks for one list request more than
// before, so earlier requests cannot satisfy it.
void GoodsPageTest::Refresh() {
  const std::size_t before = server.Count("query_goods_list");
  Advance(CGoodsPage::kRefreshIntervalMs + 1);
  WaitForRequests("query_goods_list", before + 1);
}

// The name is "goods_" plus a single digit, so n must be 0..9. With a part, the sub-control of
// that name is returned, otherwise the cell, and null when the cell is missing.
CControlUI* GoodsPageTest::Cell(int n, const char16_t* part) const {
  const std::u16string name = u"goods_" + std::u16string(1, static_cast<char16_t>(u'0' + n));
  auto* cell = static_cast<CContainerUI*>(Find(name.c_str()));
  return part && cell ? cell->FindSubControl(part) : cell;
}

// Null when the detail container is not found.
CControlUI* GoodsPageTest::Detail(const char16_t* name) const {
  auto* detail = static_cast<CContainerUI*>(Find(u"TradelarkDetailInfo"));
  return detail ? detail->FindSubControl(name) : nullptr;
}

CControlUI* GoodsPageTest::PageButton(int n) const {
  const std::u16string name = u"page_" + std::u16string(1, static_cast<char16_t>(u'0' + n));
  return Find(name.c_str());
}

std::string GoodsPageTest::Image(CControlUI* control) const {
  return control ? UnicodeToUtf8(control->GetBkImage()) : "<none>";
}

std::vector<int> GoodsPageTest::Labels() const {
  std::vector<int> labels;
  // std::stoi throws when a button's text is not a number.
  for (int n = 1; n <= 5; ++n) labels.push_back(std::stoi(Text(PageButton(n))));
  return labels;
}

std::vector<std::string> GoodsPageTest::ShownNames() const {
  std::vector<std::string> names;
  for (int n = 1; n <= 6; ++n)
    if (Cell(n)->IsVisible()) names.push_back(Text(Cell(n, u"goods_info")));
  return names;
}

// Saved pictures are named by list position from 1, e.g. index 0 is 1.png, so a new list's goods
// at the same index reuse the file.
std::string GoodsPageTest::ThumbPath(int index) const {
  return GetSmallImageFolder() + std::to_string(index + 1) + ".png";
}

// Pictures settle first, then the paint manager renders onto an off-screen surface. Each RGB24
// pixel is a 32-bit word whose top byte is unused, so it is masked off to compare with
// PictureColour. Rows are read at the surface's stride, which may exceed the width.
std::vector<std::uint32_t> GoodsPageTest::PaintedWindow() const {
  SettlePictures();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWindowWidth, kWindowHeight);
  cairo_t* cr = cairo_create(surface);
  m_pm->Render(reinterpret_cast<HDC>(cr), {0, 0, kWindowWidth, kWindowHeight});
  cairo_surface_flush(surface);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(kWindowWidth * kWindowHeight);
  for (int y = 0; y < kWindowHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
    for (int x = 0; x < kWindowWidth; ++x) pixels.push_back(row[x] & 0xFFFFFF);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

}  // namespace goods_test
