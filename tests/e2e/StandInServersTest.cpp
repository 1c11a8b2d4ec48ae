// The stand-in servers as the program meets them: started on free loopback ports, spoken to with
// a plain HTTP client (and the program's own uploader), their replies read the way the pages
// read them.

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "ChildProcess.h"
#include "foundation/CHttpUploader.h"
#include "foundation/Md5.h"
#include "harness/Polling.h"
#include "harness/StandInSettings.h"

namespace {

namespace fs = std::filesystem;

// Each API path the tests request is joined onto this prefix; the /__control and /__arrivals
// routes are requested without it.
const std::string kPrefix = StandInSettings::kApiPath;
const std::string kSignKey = StandInSettings::kSignKey;
const std::string kAppId = StandInSettings::kAppId;

// A parse failure is recorded as a non-fatal failure that shows the text, and the test goes on
// with whatever value was parsed.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
  return value;
}

// The text after the first `marker` in body, at most `length` characters (as the program cuts it).
std::string After(const std::string& body, const std::string& marker, std::size_t length) {
  // Example: in "src='/connect/qrcode/abcdefghijklmnop'" with marker "/connect/qrcode/" and length
  // 16, this returns "abcdefghijklmnop". substr stops at the end of the body, so a shorter tail
  // comes back short. A missing marker gives "".
  const auto at = body.find(marker);
  return at == std::string::npos ? "" : body.substr(at + marker.size(), length);
}

// The token comes from the mmCallback reply. The cookie keeps only the name=value part of
// Set-Cookie, so it can be sent back as a Cookie header.
struct Session {
  std::string token;
  std::string cookie;  // "koa:sess=..."
};

// Each test starts its own StandInServers child process and talks to it only over loopback HTTP.
// The ports map is filled from what the child prints.
class StandInServersTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the test process id, so test processes running at the same time
    // upload into different folders.
    uploads = fs::temp_directory_path() / ("tradelark-uploads-" + std::to_string(getpid()));
  }
  void TearDown() override {
    // The server is released before its upload folder is removed.
    server.reset();
    fs::remove_all(uploads);
  }

  // Port 0 for each of the four servers leaves the port choice to the system. The chosen ports are
  // then read from the child's output. pollHoldMs=0 is always passed, and a test's own settings
  // are appended after it as further --set pairs.
  void Start(std::vector<std::string> settings = {}) {
    std::vector<std::string> argv = {std::string(TRADELARK_BIN_DIR) + "/StandInServers",
                                     serverSettings.Path(),
                                     "--ports",
                                     "0,0,0,0",
                                     "--upload-dir",
                                     uploads.string(),
                                     "--set",
                                     "pollHoldMs=0"};
    for (const std::string& setting : settings) argv.insert(argv.end(), {"--set", setting});
    server = std::make_unique<ChildProcess>(argv);
    ASSERT_TRUE(server->Started());
    // The child prints one "<name>-port N" line per server, and they are awaited in this order.
    // "ready" must follow before any request is sent.
    for (const char* name : {"api", "crash", "wxlogin", "wxpoll"}) {
      const auto port = server->WaitForLine(std::string(name) + "-port ");
      ASSERT_TRUE(port) << name;
      ports[name] = std::stoi(*port);
    }
    ASSERT_TRUE(server->WaitForLine("ready"));
  }

  // A new client is made for each call, with a read timeout of kReaperMs in whole seconds, so a
  // held request gives up on the client side. The Cookie header is sent only when one is given.
  httplib::Result Get(const char* host, const std::string& target, const std::string& cookie = "") {
    httplib::Client client("127.0.0.1", ports[host]);
    client.set_read_timeout(kReaperMs / 1000, 0);
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    return client.Get(target.c_str(), headers);
  }

  // When no reply comes, a null Json::Value is returned. Indexing it gives null members, so
  // asInt() reads 0 instead of failing.
  Json::Value Api(const std::string& path, const std::string& cookie = "") {
    const auto res = Get("api", kPrefix + path, cookie);
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? ParseJson(res->body) : Json::Value();
  }

  // Lines are separated by "\n", and the whole text goes in one POST. Tests pass 400 where the
  // servers must refuse the script.
  void Control(const std::string& lines, int status = 200) {
    httplib::Client client("127.0.0.1", ports["api"]);
    const auto res = client.Post("/__control", lines, "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status) << res->body;
  }

  // How many requests of that name the servers have counted.
  int Counted(const std::string& name) {
    // The reply to GET /__control carries a "counts" object keyed by request name, together with
    // the current "script".
    return ParseJson(Get("api", "/__control")->body)["counts"][name].asInt();
  }

  // A scan poll sends no last. A confirm poll sends last=404, the code a scan poll gets once the
  // code has been scanned. The _ timestamp is fixed. No reply gives "".
  std::string Poll(const std::string& uuid, bool confirm) {
    const auto res = Get("wxpoll", "/connect/l/qrconnect?uuid=" + uuid +
                                       (confirm ? "&last=404" : "") + "&_=1765862400000");
    return res ? res->body : "";
  }

  // Only the right appid yields a page that links the picture. The login's uuid is the 16
  // characters after "/connect/qrcode/" in that page.
  std::string NewQrLogin() {
    const auto page =
        Get("wxlogin", "/connect/qrconnect?appid=" + kAppId +
                           "&redirect_uri=http://127.0.0.1/linkHarbor/api/user/mmCallback"
                           "&response_type=code&scope=snsapi_login&state=test#wechat_redirect");
    EXPECT_TRUE(page && page->status == 200);
    return page ? After(page->body, "/connect/qrcode/", 16) : "";
  }

  // The sign is the hex MD5 of "privateKey=<key>&token=<token>&ts=<ts>&uid=<uid>", with uid and ts
  // fixed. Passing any other key gives a sign the server answers with -111.
  std::string LoginUrl(const std::string& token, const std::string& key = kSignKey) {
    const std::string uid = "0f8b6a1e-2f1d-4c52-9a77-3c1d2e4f5a6b", ts = "1765862400000";
    return "/api/user/login?token=" + token + "&uid=" + uid + "&ts=" + ts + "&sign=" +
           Md5Hex("privateKey=" + key + "&token=" + token + "&ts=" + ts + "&uid=" + uid) +
           "&LinkHarbVer=1.0.0.1&SkyfernVer=1.0.0.1";
  }

  // The whole QR-code login the way the program walks it, ending in a session.
  Session LogIn() {
    // The loop's condition does the work: it keeps scan-polling, at most ten times, until a reply
    // mentions 404.
    const std::string uuid = NewQrLogin();
    for (int i = 0; i < 10 && Poll(uuid, false).find("404") == std::string::npos; ++i) {
    }
    std::string code;
    // Confirm polls then run, again at most ten times, until a reply carries 405. The 32-character
    // code is cut from after "window.wx_code='".
    for (int i = 0; i < 10 && code.empty(); ++i) {
      const std::string body = Poll(uuid, true);
      if (body.find("405") != std::string::npos) code = After(body, "window.wx_code='", 32);
    }
    const auto exchange = Get("api", kPrefix + "/api/user/mmCallback?code=" + code + "&state=test");
    Session session;
    // The JSON object is taken to start two characters before the key, at its opening brace and
    // quote. For the body {"token":"..."} the key is found at 2, so parsing starts at 0.
    const auto at = exchange ? exchange->body.find("token") : std::string::npos;
    // No token in the reply gives a session with both fields empty.
    if (at == std::string::npos) return session;
    session.token = ParseJson(exchange->body.substr(at < 2 ? 0 : at - 2))["token"].asString();
    const auto login = Get("api", kPrefix + LoginUrl(session.token));
    if (login) {
      const std::string setCookie = login->get_header_value("Set-Cookie");
      // Everything after the first ';' is cut off, so cookie attributes drop away. When there is
      // no Set-Cookie header, the cookie stays empty.
      session.cookie = setCookie.substr(0, setCookie.find(';'));
    }
    return session;
  }

  fs::path uploads;
  // Its Path() is the first argument given to the child.
  StandInSettings serverSettings;
  std::unique_ptr<ChildProcess> server;
  // Keyed by "api", "crash", "wxlogin" and "wxpoll".
  std::map<std::string, int> ports;
};

TEST_F(StandInServersTest, GoodsListPagesThroughTheCatalogue) {
  // With 14 goods, a page size of 100 returns them all.
  Start({"goodsCount=14"});
  const Json::Value all = Api("/api/qlk/query_goods_list?pageIndex=1&pageSize=100&timestamp=");
  ASSERT_EQ(all["result"]["list"].size(), 14u);
  // The list timestamp follows goodsVersion: "1" here, and "2" after the control below sets
  // goodsVersion=2.
  EXPECT_EQ(all["result"]["timestamp"].asString(), "1");
  const Json::Value& first = all["result"]["list"][0];
  // Ids above 2^32 check that the reply's ids are read as 64-bit values.
  EXPECT_GT(first["goods_id"].asInt64(), std::int64_t{1} << 32);
  EXPECT_NE(first["goods_name"].asString().find("第1款"), std::string::npos);
  EXPECT_GT(first["min_group_price"].asUInt(), first["discount_price"].asUInt());
  EXPECT_TRUE(first["single_url"].isString() && first["group_url"].isString() &&
              first["bigimage_url"].isString());

  struct Case {
    const char* query;
    unsigned count;
    int firstIndex;
  };
  // Pages are 1-based. With six per page, page 2 starts at item 6, page 3 holds items 12 and 13,
  // and page 4 is empty. Its firstIndex of -1 is never read.
  for (const Case& c : {Case{"pageIndex=2&pageSize=6", 6, 6}, Case{"pageIndex=3&pageSize=6", 2, 12},
                        Case{"pageIndex=4&pageSize=6", 0, -1}}) {
    const Json::Value page =
        Api(std::string("/api/qlk/query_goods_list?") + c.query + "&timestamp=1");
    ASSERT_EQ(page["result"]["list"].size(), c.count) << c.query;
    if (c.count) {
      EXPECT_EQ(page["result"]["list"][0]["goods_id"],
                all["result"]["list"][c.firstIndex]["goods_id"])
          << c.query;
    }
  }
  // A zero page index, a size above 100, a non-numeric index and a missing index each get errcode
  // -1.
  for (const char* bad : {"pageIndex=0&pageSize=6", "pageIndex=1&pageSize=101",
                          "pageIndex=x&pageSize=6", "pageSize=6"})
    EXPECT_EQ(Api(std::string("/api/qlk/query_goods_list?") + bad)["errcode"].asInt(), -1) << bad;

  // Both settings arrive in one post and change the catalogue together.
  Control("goodsVersion=2\ngoodsCount=3");
  const Json::Value changed = Api("/api/qlk/query_goods_list?pageIndex=1&pageSize=100&timestamp=1");
  EXPECT_EQ(changed["result"]["timestamp"].asString(), "2");
  EXPECT_EQ(changed["result"]["list"].size(), 3u);
}

TEST_F(StandInServersTest, PicturesThatTheRepliesNameDecode) {
  Start();
  const Json::Value goods = Api("/api/qlk/query_goods_list?pageIndex=1&pageSize=1&timestamp=");
  const Json::Value lottery = Api("/api/treasure/getLotteryInfo");
  ASSERT_EQ(lottery["items"].size(), 8u);
  // Item 7 has prizeType 0, unlike the prize that the draw test wins.
  EXPECT_EQ(lottery["items"][7]["prizeType"].asInt(), 0);
  EXPECT_EQ(lottery["itemsHash"].asString().size(), 32u);
  // Each of these URLs is absolute, naming the api port. The path after that prefix is fetched and
  // checked with ImageMagick's identify, whose %m prints the format it detects.
  for (const std::string& url : {goods["result"]["list"][0]["goods_thumbnail_url"].asString(),
                                 lottery["items"][3]["prizeImage"].asString(),
                                 lottery["items"][3]["prizeIcon"].asString()}) {
    const std::string prefix = "http://127.0.0.1:" + std::to_string(ports["api"]);
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const auto res = Get("api", url.substr(prefix.size()));
    ASSERT_TRUE(res && res->status == 200) << url;
    const fs::path file =
        fs::temp_directory_path() / ("tradelark-picture-" + std::to_string(getpid()) + ".png");
    std::ofstream(file, std::ios::binary) << res->body;
    FILE* identify = popen(("identify -format %m " + file.string() + " 2>&1").c_str(), "r");
    char format[64] = {};
    // identify prints the format without a newline, so fgets reads just "PNG" on success and the
    // error text otherwise.
    ASSERT_TRUE(identify && fgets(format, sizeof format, identify)) << url;
    pclose(identify);
    fs::remove(file);
    EXPECT_STREQ(format, "PNG") << url;
  }
  // A prize number past the configuration's items has no picture.
  EXPECT_EQ(Get("api", kPrefix + "/img/prize/1000.png")->status, 404);
}

struct PollCase {
  const char* outcome;
  int scanAfter, confirmAfter;
  // Each poll is either a scan poll or a confirm poll, followed by the errcode that poll must
  // report, in order.
  std::vector<std::pair<bool, const char*>> polls;  // confirm poll?, the errcode it gets
};

// gtest prints a case by its outcome name only.
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.outcome; }

class QrPollScript : public StandInServersTest, public testing::WithParamInterface<PollCase> {};

TEST_P(QrPollScript, PollsAnswerAsScripted) {
  const PollCase& c = GetParam();
  Start({std::string("loginOutcome=") + c.outcome, "scanAfterPolls=" + std::to_string(c.scanAfter),
         "confirmAfterPolls=" + std::to_string(c.confirmAfter)});
  const std::string uuid = NewQrLogin();
  ASSERT_EQ(uuid.size(), 16u);
  const auto picture = Get("wxlogin", "/connect/qrcode/" + uuid);
  ASSERT_TRUE(picture && picture->status == 200);
  // Bytes 1 to 3 of a PNG file's signature spell "PNG".
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
  for (const auto& [confirm, code] : c.polls) {
    const std::string body = Poll(uuid, confirm);
    EXPECT_NE(body.find(std::string("window.wx_errcode=") + code), std::string::npos)
        << (confirm ? "confirm: " : "scan: ") << body;
    if (std::string(code) == "405") {
      // Cutting 33 characters and keeping the last one checks that the code's closing quote comes
      // right after 32 characters.
      EXPECT_EQ(After(body, "window.wx_code='", 33).substr(32), "'")
          << "a code of 32 letters: " << body;
    }
  }
}

// For confirm with both counts at 2, the scan polls get 408 then 404, and the confirm polls get
// 408 then 405. For cancel, the first confirm poll gets 403, and a new scan and confirm then get
// 404 and 405. For expire, the second scan poll gets 402.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, QrPollScript,
    testing::Values(
        PollCase{"confirm", 2, 2, {{false, "408"}, {false, "404"}, {true, "408"}, {true, "405"}}},
        PollCase{"cancel", 1, 1, {{false, "404"}, {true, "403"}, {false, "404"}, {true, "405"}}},
        PollCase{"expire", 2, 1, {{false, "408"}, {false, "402"}}}),
    [](const testing::TestParamInfo<PollCase>& info) { return std::string(info.param.outcome); });

TEST_F(StandInServersTest, QrPageNeedsTheApplicationIdAndUnknownLoginsExpire) {
  Start();
  const auto page =
      Get("wxlogin",
          "/connect/"
          "qrconnect?appid=wrong&redirect_uri=x&response_type=code&scope=snsapi_login&state=test");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find("/connect/qrcode/"), std::string::npos);
  EXPECT_EQ(Get("wxlogin", "/connect/qrcode/abcdefghijklmnop")->status, 404);
  // A uuid that the login page never issued is answered with 402 on its first poll.
  EXPECT_NE(Poll("abcdefghijklmnop", false).find("window.wx_errcode=402"), std::string::npos);
}

TEST_F(StandInServersTest, LoginChecksTheSignAndTheToken) {
  Start();
  const Session session = LogIn();
  ASSERT_EQ(session.token.size(), 32u);
  ASSERT_EQ(session.cookie.rfind("koa:sess=", 0), 0u) << session.cookie;

  const auto good = Get("api", kPrefix + LoginUrl(session.token));
  const Json::Value account = ParseJson(good->body);
  EXPECT_FALSE(account.isMember("errcode"));
  EXPECT_EQ(account["token"].asString(), session.token);
  EXPECT_FALSE(account["nickname"].asString().empty());
  EXPECT_TRUE(account["headimg"].isString());

  // A login whose sign is wrong is refused with -111 and sets no cookie.
  const auto badSign = Get("api", kPrefix + LoginUrl(session.token, "another-key"));
  EXPECT_EQ(ParseJson(badSign->body)["errcode"].asInt(), -111);
  EXPECT_FALSE(badSign->has_header("Set-Cookie"));
  // A token that the servers never issued gets -110.
  EXPECT_EQ(Api(LoginUrl("00000000000000000000000000000000"))["errcode"].asInt(), -110);
  EXPECT_EQ(Api("/api/user/mmCallback?code=unknown&state=test")["errcode"].asInt(), -1);

  EXPECT_EQ(Api("/api/user/checkOnlineStatus", session.cookie)["errcode"].asInt(), 0);
  // Only the session cookie that login set counts as online; any other value gets -101.
  EXPECT_EQ(Api("/api/user/checkOnlineStatus", "koa:sess=stale")["errcode"].asInt(), -101);
  // loginError makes every later login answer with that errcode, even one that is otherwise valid.
  Control("loginError=-119");
  EXPECT_EQ(Api(LoginUrl(session.token))["errcode"].asInt(), -119);
}

TEST_F(StandInServersTest, DrawsSpendChancesAndCreditThePhoneBill) {
  // Draws answer ids 2 and then 7. The first click on goods grants one chance, and later clicks
  // grant none.
  Start({"chances=2", "drawResults=2,7", "clickGrants=1"});
  const Session session = LogIn();
  const Json::Value progress = Api("/api/user/getProgress?uid=x", session.cookie);
  EXPECT_EQ(progress["chance_available"].asInt(), 2);
  EXPECT_EQ(progress["balance_money"].asInt(), 0);

  // Winning id 2 credits 100 to balance_money and spends one of the two chances.
  const Json::Value won = Api("/api/treasure/draw", session.cookie);
  EXPECT_FALSE(won.isMember("errcode"));
  EXPECT_EQ(won["id"].asUInt(), 2u);
  EXPECT_TRUE(won["prizeType"].asBool());
  EXPECT_EQ(won["balance_money"].asInt(), 100);
  EXPECT_EQ(won["chance_available"].asInt(), 1);
  const Json::Value lost = Api("/api/treasure/draw", session.cookie);
  EXPECT_EQ(lost["id"].asUInt(), 7u);
  EXPECT_FALSE(lost["prizeType"].asBool());
  EXPECT_EQ(lost["chance_available"].asInt(), 0);
  // With no chances left, a draw gets -2. Without a cookie, it gets -101 before any chance is
  // looked at.
  EXPECT_EQ(Api("/api/treasure/draw", session.cookie)["errcode"].asInt(), -2);
  EXPECT_EQ(Api("/api/treasure/draw")["errcode"].asInt(), -101);

  const Json::Value goods = Api("/api/qlk/query_goods_list?pageIndex=1&pageSize=1&timestamp=");
  const std::string click =
      "/api/qlk/up_user_click?goods_id=" + goods["result"]["list"][0]["goods_id"].asString() +
      "&uid=x";
  const Json::Value granted = Api(click, session.cookie);
  EXPECT_EQ(granted["result"]["newChance"].asInt(), 1);
  EXPECT_EQ(granted["result"]["totalChance"].asInt(), 1);
  EXPECT_EQ(Api(click, session.cookie)["result"]["newChance"].asInt(), 0);

  // error.* forces an errcode and status.* forces an HTTP status for the named request. Setting
  // each to 0 turns it off again.
  Control("error.draw=-105\nstatus.getProgress=500");
  EXPECT_EQ(Api("/api/treasure/draw", session.cookie)["errcode"].asInt(), -105);
  EXPECT_EQ(Get("api", kPrefix + "/api/user/getProgress?uid=x", session.cookie)->status, 500);
  Control("error.draw=0\nstatus.getProgress=0");
  EXPECT_EQ(Api("/api/treasure/draw", session.cookie)["id"].asUInt(), 2u);

  // The type=1 history page, opened with the token, names the prize won above.
  const auto history = Get("api", kPrefix + "/auth.html?type=1&token=" + session.token);
  EXPECT_NE(history->body.find("1元话费"), std::string::npos);
}

// A changed prizeVersion changes the configuration's hash; drawHolds holds the draws' replies in
// turn, once drawn, until it is given again, so that a later draw can be answered before an
// earlier one, which was drawn first.
TEST_F(StandInServersTest, PrizeVersionAndDrawHoldsChangeTheLotteryAsScripted) {
  Start({"chances=5", "drawResults=4,2"});
  // The hash stays the same across unchanged reads, so only prizeVersion moves it.
  const std::string hash = Api("/api/treasure/getLotteryInfo")["itemsHash"].asString();
  EXPECT_EQ(Api("/api/treasure/getLotteryInfo")["itemsHash"].asString(), hash);
  Control("prizeVersion=2");
  EXPECT_NE(Api("/api/treasure/getLotteryInfo")["itemsHash"].asString(), hash);

  const Session session = LogIn();
  EXPECT_EQ(Api("/api/treasure/draw", session.cookie)["id"].asUInt(), 4u);
  // The first draw after this is held, and the one after it is not. The held draw spends its
  // chance when it arrives, so chance_available drops from 4 to 3 while its reply still waits.
  Control("drawHolds=1,0");
  auto held = std::async(std::launch::async,
                         [&] { return Api("/api/treasure/draw", session.cookie)["id"].asUInt(); });
  ASSERT_TRUE(WaitUntil([&] {
    return Api("/api/user/getProgress", session.cookie)["chance_available"].asInt() == 3;
  })) << "the held draw has been drawn: it has spent its chance";
  // The held draw took the next result, 2, so this later draw gets 4 and is answered first.
  EXPECT_EQ(Api("/api/treasure/draw", session.cookie)["id"].asUInt(), 4u)
      << "the next draw is answered at once";
  EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the earlier draw is still held";
  Control("drawHolds=0");
  EXPECT_EQ(held.get(), 2u) << "drawn when it came";
  // A hold list with a non-numeric entry is refused.
  Control("drawHolds=0,x", 400);
}

TEST_F(StandInServersTest, ControlRefusesABadScriptWhole) {
  Start();
  // The valid first line is not applied either: after all three refusals, drawResults still shows
  // its starting list.
  Control("drawResults=1\nerror.nosuch=-105", 400);
  Control("chances=abc", 400);
  Control("loginOutcome=maybe", 400);
  const auto state = Get("api", "/__control");
  EXPECT_EQ(ParseJson(state->body)["script"]["drawResults"].asString(), "2,7,0,7,4,7,6,7");
}

TEST_F(StandInServersTest, CrashUploadStoresTheDump) {
  Start();
  fs::create_directories(uploads / "out");
  const fs::path dump = uploads / "out" / "Skyfern-20261216-051500-V1.0.0.1Sky.dmp";
  // The dump begins with the "MDMP" signature, followed by 3000 bytes of filler.
  const std::string bytes = std::string("MDMP\0\0\x93\xa7", 8) + std::string(3000, '\x5a');
  std::ofstream(dump, std::ios::binary) << bytes;
  const std::string url =
      "http://127.0.0.1:" + std::to_string(ports["crash"]) + "/download/DmpUpload.php";

  CHttpUploader uploader;
  uploader.AddFormItem({"file", "", dump.u16string()});
  std::string response;
  // Sent with 4, the dump is stored under its own file name in the upload folder, and the reply is
  // "ok\n". Sent with 3, the reply mentions filetype instead.
  ASSERT_TRUE(uploader.Perform(url, response, 4));
  EXPECT_EQ(response, "ok\n");
  std::ifstream stored(uploads / dump.filename(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), bytes);

  CHttpUploader untagged;
  untagged.AddFormItem({"file", "", dump.u16string()});
  ASSERT_TRUE(untagged.Perform(url, response, 3));
  EXPECT_NE(response.find("filetype"), std::string::npos);

  httplib::Client client("127.0.0.1", ports["crash"]);
  // httplib's items are name, content, file name and content type. The file name tries to climb
  // out of the folder and contains a space.
  const httplib::MultipartFormDataItems items = {
      {"filetype", "Tradelark", "", ""},
      {"file", "dump", "../../escape Sky.dmp", "application/octet-stream"}};
  // The path's slash is percent-encoded and the upload is still accepted.
  ASSERT_EQ(client.Post("/download%2FDmpUpload.php", items)->status, 200);
  // The stored name keeps only the last path part, with the space turned into '_', inside the
  // upload folder.
  EXPECT_TRUE(fs::exists(uploads / "escape_Sky.dmp"));
  EXPECT_FALSE(fs::exists(uploads.parent_path() / "escape Sky.dmp"));
}

TEST_F(StandInServersTest, EndsCleanlyOnSigtermDuringALongPoll) {
  // Each poll is held for 30 s, so SIGTERM arrives while the request is still open.
  Start({"pollHoldMs=30000"});
  const std::string uuid = NewQrLogin();
  std::thread poll([&] { Poll(uuid, false); });
  // The count rises once the poll has arrived, which shows the server is holding it.
  ASSERT_TRUE(WaitUntil([&] { return Counted("poll") > 0; })) << "the poll is being held";
  kill(server->Pid(), SIGTERM);
  EXPECT_TRUE(server->WaitForLine("stopped"));
  // The child must print "stopped" and exit with status 0. The held poll then ends, and the thread
  // can be joined.
  EXPECT_EQ(server->WaitForExit(), 0);
  poll.join();
}

TEST_F(StandInServersTest, GoodsPicturesFailOrWaitAsScripted) {
  // status.goods_picture fails the goods thumbnails only.
  Start({"status.goods_picture=500"});
  EXPECT_EQ(Get("api", kPrefix + "/img/goods/3.png")->status, 500);
  EXPECT_EQ(Get("api", kPrefix + "/img/prize/3.png")->status, 200) << "other pictures serve";
  // A delayed picture is answered after a request that came later.
  Control("status.goods_picture=0\ndelay.goods_picture=5000");
  auto delayed =
      std::async(std::launch::async, [&] { return Get("api", kPrefix + "/img/goods/3.png"); });
  // Two goods_picture requests are counted: the failed one above and the delayed one now waiting.
  ASSERT_TRUE(WaitUntil([&] { return Counted("goods_picture") == 2; }));
  EXPECT_EQ(Get("api", kPrefix + "/img/prize/3.png")->status, 200);
  EXPECT_EQ(delayed.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the delayed picture still waits";
  const auto res = delayed.get();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
}

// Every picture the servers send becomes the scan-heavy JPEG: 1 MiB exactly, a header of 512 x 512
// pixels, and one scan for every twelve bytes; the thumbnails and the QR picture may take a kind of
// their own.
TEST_F(StandInServersTest, PictureKindMakesEveryPictureTheScanHeavyJpeg) {
  Start();
  // goodsPictureKind gives the thumbnails their own kind, while pictureKind covers every other
  // picture, the QR picture included.
  Control("goodsPictureKind=png-4096\npictureKind=jpeg-scans");
  const std::string uuid = NewQrLogin();
  const auto qr = Get("wxlogin", "/connect/qrcode/" + uuid);
  ASSERT_TRUE(qr && qr->status == 200);
  const std::string jpeg = qr->body;
  ASSERT_EQ(jpeg.size(), 1048576u);
  std::size_t scans = 0;
  for (auto at = jpeg.find("\xFF\xDA"); at != std::string::npos; at = jpeg.find("\xFF\xDA", at + 2))
    ++scans;
  // The picture is 1048576 bytes. 87328 scans of twelve bytes take 1047936 of them, leaving 640
  // for the rest. The search steps past each marker, so no marker is counted twice.
  EXPECT_EQ(scans, 87328u);
  const fs::path file =
      fs::temp_directory_path() / ("tradelark-scans-" + std::to_string(getpid()) + ".jpg");
  std::ofstream(file, std::ios::binary) << jpeg;
  // -ping makes identify read only the header, and the format prints the type and size, as in
  // "JPEG 512x512".
  FILE* identify =
      popen(("identify -ping -format '%m %wx%h' " + file.string() + " 2>&1").c_str(), "r");
  char header[128] = {};
  ASSERT_TRUE(identify && fgets(header, sizeof header, identify));
  pclose(identify);
  fs::remove(file);
  EXPECT_STREQ(header, "JPEG 512x512");

  for (const char* picture : {"/img/head/0.png", "/img/prize/3.png", "/img/icon/7.png"}) {
    const auto res = Get("api", kPrefix + picture);
    ASSERT_TRUE(res && res->status == 200) << picture;
    EXPECT_TRUE(res->body == jpeg) << picture;
  }
  const auto thumbnail = Get("api", kPrefix + "/img/goods/0.png");
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->body.substr(1, 3), "PNG") << "the thumbnails keep their own kind";
  // qrPictureKind overrides pictureKind for the QR picture alone.
  Control("qrPictureKind=drawn");
  EXPECT_EQ(Get("wxlogin", "/connect/qrcode/" + uuid)->body.substr(1, 3), "PNG");
  EXPECT_TRUE(Get("api", kPrefix + "/img/prize/3.png")->body == jpeg);

  // "jpeg" alone is not a picture kind and is refused.
  Control("pictureKind=jpeg", 400);
  Control("pictureKind=drawn");
  EXPECT_EQ(Get("api", kPrefix + "/img/prize/3.png")->body.substr(1, 3), "PNG");
}

// A held request waits, counted, until the test lets it go; the same request then goes on at
// once, and other requests were never held. The line that lets go may follow others in a post.
TEST_F(StandInServersTest, HoldsARequestUntilControlLetsItGo) {
  // A hold of 1 keeps every up_user_click request waiting until it is set back to 0.
  Start({"hold.up_user_click=1"});
  const std::string click = kPrefix + "/api/qlk/up_user_click?goods_id=1&uid=x";
  auto first = std::async(std::launch::async, [&] { return Get("api", click)->status; });
  auto second = std::async(std::launch::async, [&] { return Get("api", click)->status; });
  ASSERT_TRUE(WaitUntil([&] {
    return ParseJson(Get("api", "/__control")->body)["counts"]["up_user_click"].asInt() == 2;
  }));
  // /__arrivals lists each held request's full target, prefix included, in the order they arrived.
  const Json::Value arrivals = ParseJson(Get("api", "/__arrivals?name=up_user_click")->body);
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].asString(), click);
  // Requests of other names are never held.
  EXPECT_EQ(Get("api", kPrefix + "/api/treasure/getLotteryInfo")->status, 200);
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // A hold of 2 is refused. The releasing line is accepted even though it follows another line in
  // the same post.
  Control("hold.up_user_click=2", 400);
  Control("goodsPictureKind=drawn\nhold.up_user_click=0");
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  EXPECT_EQ(Get("api", click)->status, 200);
}

// A hostile login server's token, given as a JSON string: a known token logs in and the reply
// carries the scripted text, byte for byte; a text that is no JSON string is refused.
TEST_F(StandInServersTest, LoginRepliesWithTheScriptedToken) {
  Start();
  const Session session = LogIn();
  ASSERT_EQ(session.token.size(), 32u);
  for (const std::string& token : {std::string("NEW\r\nTAIL"), std::string("NEW\0TAIL", 8),
                                   std::string("\"quoted\""), std::string(65536, 't')}) {
    // Each token is written as a JSON string, so CR, LF, NUL and quotes travel escaped in the
    // control line. The login reply must carry the decoded bytes.
    Control("loginToken=" + Json::writeString(Json::StreamWriterBuilder(), Json::Value(token)));
    const Json::Value account = Api(LoginUrl(session.token));
    EXPECT_FALSE(account.isMember("errcode"));
    EXPECT_EQ(account["token"].asString(), token);
  }
  // NEW without quotes is not a JSON string and is refused.
  Control("loginToken=NEW", 400);
  // With the value cleared, login answers with the token it issued again.
  Control("loginToken=");
  EXPECT_EQ(Api(LoginUrl(session.token))["token"].asString(), session.token);
}

}  // namespace
