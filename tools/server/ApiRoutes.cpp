#include "ApiRoutes.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>

#include "FloodReplies.h"
#include "GoodsCatalogue.h"
#include "PrizeTable.h"
#include "foundation/Md5.h"

namespace {

// These are errcode values sent in JSON replies; errcode 0 means success, as OnlineStatus replies.
constexpr int kSessionTimeout = -101;
constexpr int kTokenExpired = -110;
constexpr int kBadRequest = -1;
// A login whose signature does not check out is refused like a void token.
constexpr int kBadSign = -111;
constexpr int kNoChance = -2;

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

Json::Value Error(int code, const std::string& message) {
  Json::Value reply;
  reply["errcode"] = code;
  reply["errmsg"] = message;
  return reply;
}

Json::Value SessionError() { return Error(kSessionTimeout, "会话超时,请重新登录"); }

// from_chars with the end check rejects empty text, a leading '+' or space, trailing characters
// and values out of int64 range: "12" passes, "12a" and "" fail.
bool ParseInt64(const std::string& text, std::int64_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::string Page(const std::string& title, const std::string& body) {
  // Only the title is escaped here; body is inserted as given, so callers escape what they put in
  // it.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
         "</"
         "title><style>body{font-family:sans-serif;margin:24px;color:#333}h1{color:#e4393c;font-"
         "size:20px}"
         "li{margin:6px 0}</style></head><body><h1>" +
         HtmlEscape(title) + "</h1>" + body + "</body></html>";
}

std::string Yuan(std::int64_t hundredths) {
  char text[32];
  // Divides the integer hundredths as a double to get two decimals: 1234 gives "12.34" and -5
  // gives "-0.05".
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(hundredths) / 100.0);
  return text;
}

// The characters of name repeated to length characters; name itself for length 0.
std::string Lengthened(const std::string& name, int length) {
  if (length <= 0 || name.empty()) return name;
  std::vector<std::string> characters;
  // Splits name into UTF-8 characters by taking the continuation bytes (10xxxxxx) after each lead
  // byte, so a three-byte character stays whole: "演示" lengthened to 5 gives "演示演示演", and to 1
  // gives "演".
  for (std::size_t i = 0; i < name.size();) {
    std::size_t size = 1;
    while (i + size < name.size() && (static_cast<unsigned char>(name[i + size]) & 0xC0) == 0x80)
      ++size;
    characters.push_back(name.substr(i, size));
    i += size;
  }
  std::string lengthened;
  for (int i = 0; i < length; ++i) lengthened += characters[i % characters.size()];
  return lengthened;
}

class ApiRoutes {
 public:
  ApiRoutes(httplib::Server& server, StandInContext& context)
      : m_server(server), m_context(context) {}

  // Every handler holds the routes, which live as long as the server keeps its handlers.
  static void Add(const std::shared_ptr<ApiRoutes>& self) {
    httplib::Server& server = self->m_server;
    StandInContext& context = self->m_context;
    // All JSON routes sit under apiPrefix + "/api". The pictures and pages use apiPrefix alone,
    // while the shop and the control endpoints ignore it.
    const std::string api = context.apiPrefix + "/api";
    self->JsonRequest(self, "query_goods_list", api + "/qlk/query_goods_list",
                      [self](auto& req, auto& res) { self->GoodsList(req, res); });
    self->JsonRequest(self, "up_goods_show", api + "/qlk/up_goods_show",
                      [self](auto& req, auto& res) { self->GoodsShown(req, res); });
    self->JsonRequest(self, "up_user_click", api + "/qlk/up_user_click",
                      [self](auto& req, auto& res) { self->UserClick(req, res); });
    self->JsonRequest(self, "checkOnlineStatus", api + "/user/checkOnlineStatus",
                      [self](auto& req, auto& res) { self->OnlineStatus(req, res); });
    self->JsonRequest(self, "mmCallback", api + "/user/mmCallback",
                      [self](auto& req, auto& res) { self->CodeExchange(req, res); });
    self->JsonRequest(self, "login", api + "/user/login",
                      [self](auto& req, auto& res) { self->Login(req, res); });
    self->JsonRequest(self, "getProgress", api + "/user/getProgress",
                      [self](auto& req, auto& res) { self->Progress(req, res); });
    self->JsonRequest(self, "getLotteryInfo", api + "/treasure/getLotteryInfo",
                      [self](auto& req, auto& res) { self->LotteryInfo(req, res); });
    self->JsonRequest(self, "draw", api + "/treasure/draw",
                      [self](auto& req, auto& res) { self->Draw(req, res); });
    self->JsonRequest(self, "lockReport", api + "/report/lockReport",
                      [self](auto& req, auto& res) { self->LockReport(req, res); });

    // The regex allows one to four digits, so std::stoi below cannot overflow. Head pictures skip
    // Scripted, so they are neither counted nor held.
    server.Get(
        context.apiPrefix + R"(/img/(goods|prize|icon|head)/(\d{1,4})\.png)",
        [self](const auto& req, auto& res) {
          const std::string kind = req.matches[1];
          if (kind == "goods" && !self->Scripted("goods_picture", req, res)) return;
          if ((kind == "prize" || kind == "icon") && !self->Scripted("prize_picture", req, res))
            return;
          // Only goods pictures ask HostilePictureFor with goodsPictureKind; the other kinds pass
          // an empty name.
          const char* ownKind = kind == "goods" ? "goodsPictureKind" : "";
          if (const auto picture = self->m_context.HostilePictureFor(ownKind))
            return res.set_content(*picture, "image/png");
          const auto picture = self->m_context.pictures.Get(
              kind, std::stoi(req.matches[2]), self->m_context.script.Int("goodsPictureSize"));
          if (!picture) return void(res.status = 404);
          res.set_content(*picture, "image/png");
        });
    server.Get(context.apiPrefix + "/intro.html",
               [self](const auto&, auto& res) { self->Intro(res); });
    server.Get(context.apiPrefix + "/auth.html",
               [self](const auto& req, auto& res) { self->AccountPage(req, res); });
    server.Get(R"(/shop(/goods)?)", [self](const auto& req, auto& res) { self->Shop(req, res); });
    // GET /__control reports the script and the request counts, and /__arrivals reports what the
    // context gives for the name parameter; neither endpoint is counted or scripted.
    server.Get("/__control", [self](const auto&, auto& res) {
      Json::Value state;
      state["script"] = self->m_context.script.ToJson();
      state["counts"] = self->m_context.Counts();
      ReplyJson(res, state);
    });
    server.Get("/__arrivals", [self](const auto& req, auto& res) {
      ReplyJson(res, self->m_context.Arrivals(req.get_param_value("name")));
    });
    server.Post("/__control", [self](const auto& req, auto& res) {
      // A non-empty result from Apply is the reason, sent back with status 400.
      const std::string wrong = self->m_context.script.Apply(req.body);
      if (!wrong.empty()) {
        res.status = 400;
        res.set_content(wrong + "\n", "text/plain; charset=utf-8");
        return;
      }
      ReplyJson(res, self->m_context.script.ToJson());
    });
  }

 private:
  // Counts the request, then holds or fails it as the script says; false when it is answered.
  bool Scripted(const std::string& name, const httplib::Request& req, httplib::Response& res) {
    // Counting comes first, so requests that are then held, delayed or failed still show in the
    // counts.
    m_context.Count(name, req.target);
    const auto held = [&] { return m_context.script.Injected("hold", name) != 0; };
    // Hold and delay both run before the status check; when HoldWhile or Hold returns false, the
    // request ends with 503 and no body.
    if (!m_context.HoldWhile(held) || !m_context.Hold(m_context.script.Injected("delay", name))) {
      res.status = 503;
      return false;
    }
    // Only a positive injected status replaces the reply; zero or a negative value lets the
    // request through.
    if (const int status = m_context.script.Injected("status", name); status > 0) {
      res.status = status;
      res.set_content("scripted failure\n", "text/plain");
      return false;
    }
    return true;
  }

  // A JSON request: counted, then held, delayed, failed or refused as the script says.
  void JsonRequest(const std::shared_ptr<ApiRoutes>& self, const std::string& name,
                   const std::string& path, Handler handler) {
    // The lambda copies self, name and handler, so the routes outlive Add's caller and each route
    // keeps its own handler.
    m_server.Get(path, [self, name, handler](const httplib::Request& req, httplib::Response& res) {
      if (!self->Scripted(name, req, res)) return;
      // An injected error code gives a JSON error reply without calling the handler; any failure
      // from Scripted comes before it.
      if (const int code = self->m_context.script.Injected("error", name); code != 0)
        return ReplyJson(res, Error(code, "脚本设定的错误"));
      handler(req, res);
    });
  }

  std::string GoodsPicture(int index) const {
    return m_context.ApiBase() + "/img/goods/" + std::to_string(index) + ".png";
  }

  void GoodsList(const httplib::Request& req, httplib::Response& res) {
    std::int64_t pageIndex = 0, pageSize = 0;
    // pageIndex is 1-based and pageSize runs from 1 to 100. Both must be plain integers, so "2.0"
    // or an empty value is refused.
    if (!ParseInt64(req.get_param_value("pageIndex"), pageIndex) ||
        !ParseInt64(req.get_param_value("pageSize"), pageSize) || pageIndex < 1 || pageSize < 1 ||
        pageSize > 100)
      return ReplyJson(res, Error(kBadRequest, "参数错误: pageIndex 从1起, pageSize 为1到100"));
    const std::string origin = "http://127.0.0.1:" + std::to_string(m_context.apiPort);
    // A non-empty flood setting replaces the normal list with a body of up to kFloodBytes, sent as
    // it is.
    if (const std::string flood = m_context.script.Text("flood.query_goods_list"); !flood.empty())
      return res.set_content(FloodedGoodsList(flood, m_context.script.Text("goodsVersion"), origin,
                                              m_context.ApiBase()),
                             "application/json; charset=utf-8");
    const std::vector<Goods> goods = MakeGoods(m_context.script.Int("goodsCount"));
    Json::Value result;
    result["timestamp"] = m_context.script.Text("goodsVersion");
    result["total"] = static_cast<Json::Int>(goods.size());
    result["pageIndex"] = static_cast<Json::Int64>(pageIndex);
    result["list"] = Json::Value(Json::arrayValue);
    // Items run from (pageIndex-1)*pageSize up to the catalogue's end. With 25 goods and pageSize
    // 10, pageIndex 3 gives items 20 to 24, and pageIndex 4 gives an empty list while total stays
    // 25.
    for (std::int64_t i = (pageIndex - 1) * pageSize;
         i < pageIndex * pageSize && i < static_cast<std::int64_t>(goods.size()); ++i) {
      const Goods& g = goods[i];
      Json::Value item;
      item["goods_id"] = static_cast<Json::Int64>(g.id);
      // Only the first goods overall, on page one, takes the lengthened name; a
      // firstGoodsNameLength of 0 leaves it unchanged.
      item["goods_name"] =
          i == 0 ? Lengthened(g.name, m_context.script.Int("firstGoodsNameLength")) : g.name;
      // Pictures are numbered by list position, not by goods id.
      item["goods_thumbnail_url"] = GoodsPicture(static_cast<int>(i));
      item["bigimage_url"] = GoodsPicture(static_cast<int>(i));
      item["min_group_price"] = g.groupPrice;
      item["discount_price"] = g.discountPrice;
      item["single_url"] = origin + "/shop/goods?goods_id=" + std::to_string(g.id);
      item["group_url"] = origin + "/shop/goods?goods_id=" + std::to_string(g.id) + "&group=1";
      result["list"].append(item);
    }
    Json::Value reply;
    reply["result"] = result;
    ReplyJson(res, reply);
  }

  void GoodsShown(const httplib::Request& req, httplib::Response& res) {
    std::stringstream ids(req.get_param_value("goods_ids"));
    int shown = 0;
    // Each comma-separated id must be a known goods id, and at most six may be given, so a seventh
    // valid id fails. "1,,2" fails on the empty id, and an empty goods_ids gives no ids and the
    // same error.
    for (std::string id; std::getline(ids, id, ',');) {
      std::int64_t value = 0;
      if (!ParseInt64(id, value) || GoodsIndexOfId(value, m_context.script.Int("goodsCount")) < 0 ||
          ++shown > 6)
        return ReplyJson(res, Error(kBadRequest, "goods_ids 无效"));
    }
    if (shown == 0) return ReplyJson(res, Error(kBadRequest, "goods_ids 无效"));
    Json::Value reply;
    reply["result"]["shown"] = shown;
    ReplyJson(res, reply);
  }

  void UserClick(const httplib::Request& req, httplib::Response& res) {
    std::int64_t id = 0;
    if (!ParseInt64(req.get_param_value("goods_id"), id) ||
        GoodsIndexOfId(id, m_context.script.Int("goodsCount")) < 0 ||
        req.get_param_value("uid").empty())
      return ReplyJson(res, Error(kBadRequest, "参数错误"));
    // clickGrants bounds how many chances all clicks of one account add in total, because
    // grantedClicks only grows. Clicks past the bound still succeed, with newChance 0.
    const int grants = m_context.script.Int("clickGrants");
    Json::Value reply;
    // The lambda fills reply only for a live session; otherwise the session error is sent instead.
    const bool known =
        m_context.accounts.WithSession(req.get_header_value("Cookie"), [&](Account& account) {
          const bool granted = account.grantedClicks < grants;
          if (granted) {
            ++account.grantedClicks;
            ++account.chances;
          }
          reply["result"]["totalChance"] = account.chances;
          reply["result"]["newChance"] = granted ? 1 : 0;
        });
    ReplyJson(res, known ? reply : SessionError());
  }

  void OnlineStatus(const httplib::Request& req, httplib::Response& res) {
    const bool known =
        m_context.accounts.WithSession(req.get_header_value("Cookie"), [](Account&) {});
    ReplyJson(res, known ? Error(0, "") : SessionError());
  }

  void CodeExchange(const httplib::Request& req, httplib::Response& res) {
    const std::string token = m_context.accounts.TokenForCode(
        req.get_param_value("code"), m_context.script.Int("chances"),
        m_context.script.Int("balance"), m_context.script.Int("tokenLength"));
    // Unknown codes fail, while a known code may be exchanged again and gets the same token.
    if (token.empty()) return ReplyJson(res, Error(kBadRequest, "code无效"));
    // The program reads the object that begins with the key "token": keep it the only member.
    Json::Value reply;
    reply["result"]["token"] = token;
    ReplyJson(res, reply);
  }

  void Login(const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_param_value("token"), uid = req.get_param_value("uid");
    const std::string ts = req.get_param_value("ts"), sign = req.get_param_value("sign");
    // Only token may be empty; it is still part of the signed text.
    if (uid.empty() || ts.empty() || sign.empty())
      return ReplyJson(res, Error(kBadRequest, "参数错误"));
    // The signed text lists its keys in alphabetical order (privateKey, token, ts, uid), and sign
    // must equal the MD5 hex of it as an exact string.
    const std::string expected =
        Md5Hex("privateKey=" + m_context.signKey + "&token=" + token + "&ts=" + ts + "&uid=" + uid);
    if (sign != expected) return ReplyJson(res, Error(kBadSign, "签名错误"));
    // The signature is checked before loginError, so a badly signed login gets -111 even while a
    // login error is scripted.
    if (const int code = m_context.script.Int("loginError"); code != 0)
      return ReplyJson(res, Error(code, "登录已失效,请重新扫码"));
    Json::Value reply;
    const bool known = m_context.accounts.WithToken(token, [&](Account& account) {
      reply["nickname"] = Lengthened(account.nickname, m_context.script.Int("nicknameLength"));
      reply["headimg"] = m_context.ApiBase() + "/img/head/0.png";
      reply["sex"] = 1;
      // A non-empty loginToken replaces the token in the reply, while the session below still uses
      // the token from the request.
      const std::string given = m_context.script.JsonText("loginToken");
      reply["token"] = given.empty() ? account.token : given;
    });
    if (!known) return ReplyJson(res, Error(kTokenExpired, "登录已失效,请重新扫码"));
    // As koa sets them: the session and its signature, each a cookie of its own.
    const std::string session =
        m_context.accounts.OpenSession(token, m_context.script.Int("sessionLength"));
    res.set_header("Set-Cookie", "koa:sess=" + session + "; path=/; httponly");
    res.set_header("Set-Cookie",
                   "koa:sess.sig=" + Md5Hex(m_context.signKey + session) + "; path=/; httponly");
    ReplyJson(res, reply);
  }

  void Progress(const httplib::Request& req, httplib::Response& res) {
    Json::Value reply;
    const bool known =
        m_context.accounts.WithSession(req.get_header_value("Cookie"), [&](Account& account) {
          reply["chance_available"] = account.chances;
          reply["balance_money"] = static_cast<Json::Int64>(account.balance);
        });
    ReplyJson(res, known ? reply : SessionError());
  }

  void LotteryInfo(const httplib::Request&, httplib::Response& res) {
    if (const std::string flood = m_context.script.Text("flood.getLotteryInfo"); !flood.empty())
      return res.set_content(FloodedLotteryInfo(flood), "application/json; charset=utf-8");
    Json::Value items(Json::arrayValue);
    // prizeCount may exceed the prize table: ids keep counting while the prizes repeat, so with 3
    // prizes id 4 shows prize 1. A count of 0 gives an empty list.
    const int count = m_context.script.Int("prizeCount");
    for (int id = 0; id < count; ++id) {
      const Prize& prize = kPrizes[id % kPrizes.size()];
      Json::Value item;
      item["id"] = id;
      item["prizeType"] = prize.prizeType;
      item["prizeName"] = prize.name;
      item["prizeImage"] = m_context.ApiBase() + "/img/prize/" + std::to_string(id) + ".png";
      item["prizeIcon"] = m_context.ApiBase() + "/img/icon/" + std::to_string(id) + ".png";
      items.append(item);
    }
    Json::Value reply;
    // The hash covers prizeVersion and the items' JSON text, so changing the version or prizeCount
    // changes it.
    reply["itemsHash"] = Md5Hex(m_context.script.Text("prizeVersion") + JsonText(items));
    reply["items"] = items;
    ReplyJson(res, reply);
  }

  // Drawn at once; the reply waits as drawHolds says, as a reply held up on its way.
  void Draw(const httplib::Request& req, httplib::Response& res) {
    // The hold is taken once per request, before the draw and whether or not the session is live.
    const std::optional<int> hold = m_context.script.NextDrawHold();
    Json::Value reply;
    const bool known =
        m_context.accounts.WithSession(req.get_header_value("Cookie"), [&](Account& account) {
          // With no chance left, the reply is -2 and the account is left as it is; it still counts
          // as a known session.
          if (account.chances <= 0) {
            reply = Error(kNoChance, "您的抽奖机会已用完");
            return;
          }
          --account.chances;
          // NextDrawResult indexes kPrizes directly, and the prize's credit is added to the
          // balance in hundredths.
          const Prize& prize = kPrizes[m_context.script.NextDrawResult()];
          account.balance += prize.credit;
          // history keeps the newest 100 entries, so the 101st draw first drops the oldest.
          if (account.history.size() == 100) account.history.erase(account.history.begin());
          account.history.push_back(prize.name);
          reply["id"] = prize.id;
          reply["prizeType"] = prize.prizeType;
          reply["prizeName"] = prize.name;
          reply["balance_money"] = static_cast<Json::Int64>(account.balance);
          reply["chance_available"] = account.chances;
        });
    // The wait lasts while DrawHoldsGiven still equals the value this draw took.
    const auto held = [&] { return m_context.script.DrawHoldsGiven() == *hold; };
    // A hold that fails answers 503 after the draw has already changed the account, as with a
    // reply lost on its way.
    if (hold && !m_context.HoldWhile(held)) return void(res.status = 503);
    ReplyJson(res, known ? reply : SessionError());
  }

  void LockReport(const httplib::Request& req, httplib::Response& res) {
    // Only presence is checked, so an empty value counts as given, and the first missing key is
    // named in the error.
    for (const char* key : {"type", "value", "deviceuid", "version"})
      if (!req.has_param(key))
        return ReplyJson(res, Error(kBadRequest, std::string("缺少参数 ") + key));
    Json::Value reply;
    reply["result"] = "ok";
    ReplyJson(res, reply);
  }

  void Intro(httplib::Response& res) {
    // clickGrants is shown as the daily limit, and the store script is appended only when
    // introStoreMiB is positive.
    res.set_content(Page("抽奖规则", "<ol><li>登录后浏览商品详情，每天最多可获得" +
                                         std::to_string(m_context.script.Int("clickGrants")) +
                                         "次抽奖机会。</li><li>抽中的话费自动计入话费余额。</li>"
                                         "<li>实物奖品请在“兑换记录”中兑换。</li></ol>" +
                                         StoreScript(m_context.script.Int("introStoreMiB"))),
                    "text/html; charset=utf-8");
  }

  // A page that fills IndexedDB: `mib` records of one MiB, each made of kIntroStoreProbe.
  static std::string StoreScript(int mib) {
    if (mib <= 0) return "";
    // Each record is probe repeated to at least 1048576 characters, plus its index, put in its own
    // transaction one after another. The page reports through intro.html with stored=n once all
    // are written, or storeFailed=n naming the failing record (0 when the database cannot open).
    // Intro ignores those parameters, so a report shows only as a request.
    return "<script>const total = " + std::to_string(mib) + ", probe = '" + kIntroStoreProbe +
           "'; const record = probe.repeat(Math.ceil(1048576 / probe.length));"
           "const report = (key, n) => fetch('intro.html?' + key + '=' + n, {cache: 'no-store'});"
           "const open = indexedDB.open('probe', 1);"
           "open.onupgradeneeded = () => open.result.createObjectStore('records');"
           "open.onerror = () => report('storeFailed', 0);"
           "open.onsuccess = () => { const db = open.result; let n = 0;"
           "  const next = () => { if (n === total) return report('stored', n);"
           "    const t = db.transaction('records', 'readwrite');"
           "    t.objectStore('records').put(record + n, n);"
           "    t.oncomplete = () => { ++n; next(); };"
           "    t.onerror = t.onabort = () => report('storeFailed', n); };"
           "  next(); };</script>";
  }

  void AccountPage(const httplib::Request& req, httplib::Response& res) {
    const std::string type = req.get_param_value("type");
    // type 1 is the draw record and balance page, and type 2 the exchange page that marks each
    // entry; anything else gets 400.
    if (type != "1" && type != "2") {
      res.status = 400;
      return res.set_content(Page("参数错误", "<p>type 只能是 1 或 2。</p>"),
                             "text/html; charset=utf-8");
    }
    std::string body;
    const bool known =
        m_context.accounts.WithToken(req.get_param_value("token"), [&](Account& account) {
          body = "<p>" + HtmlEscape(account.nickname) + "，话费余额 ¥" + Yuan(account.balance) +
                 "，剩余抽奖机会 " + std::to_string(account.chances) + " 次。</p><ul>";
          for (const std::string& entry : account.history)
            body += "<li>" + HtmlEscape(entry) + (type == "2" ? " (可兑换)" : "") + "</li>";
          body += account.history.empty() ? "<li>暂无记录</li></ul>" : "</ul>";
        });
    // Cacheable, as the real account pages are: a browser that keeps its cache on disk would keep
    // the URL, and with it the token, there.
    res.set_header("Cache-Control", "private, max-age=300");
    const std::string title = type == "1" ? "抽奖记录与话费余额" : "兑换记录";
    res.set_content(Page(title, known ? body : "<p>登录已失效，请重新登录。</p>"),
                    "text/html; charset=utf-8");
  }

  void Shop(const httplib::Request& req, httplib::Response& res) {
    std::string body = "<p>这是演示用的商城页面。</p>";
    std::int64_t id = 0;
    // A goods_id that is not a plain integer, or not in the catalogue, leaves the general text.
    if (ParseInt64(req.get_param_value("goods_id"), id)) {
      const int index = GoodsIndexOfId(id, m_context.script.Int("goodsCount"));
      if (index >= 0) {
        // MakeGoods builds index + 1 goods, and the last one is the goods asked for.
        const Goods goods = MakeGoods(index + 1)[index];
        body = "<p>" + HtmlEscape(goods.name) + "：拼团价 ¥" + Yuan(goods.discountPrice) + "</p>";
      }
    }
    res.set_content(Page("拼团商城", body), "text/html; charset=utf-8");
  }

  httplib::Server& m_server;
  StandInContext& m_context;
};

}  // namespace

void AddApiRoutes(httplib::Server& server, StandInContext& context) {
  ApiRoutes::Add(std::make_shared<ApiRoutes>(server, context));
}
