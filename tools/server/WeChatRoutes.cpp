/*
 * Registers the QR-login page and picture on the login host and the long poll on the poll host.
 * The page starts a login and embeds its uuid in the picture URL. The picture encodes a confirm
 * URL on the login host. Each poll passes the uuid to QrLogins::Poll, and last=404 tells it which
 * phase the poll belongs to.
 */
#include "WeChatRoutes.h"

void AddWxLoginRoutes(httplib::Server& server, StandInContext& context) {
  server.Get("/connect/qrconnect", [&context](const httplib::Request& req, httplib::Response& res) {
    const auto page = [](const std::string& body) {
      return "<!DOCTYPE html><html><head><meta "
             "charset=\"utf-8\"><title>微信登录</title></head><body>" +
             body + "</body></html>";
    };
    // A wrong appid or scope, or a missing redirect_uri, gets an error page and starts no login.
    if (req.get_param_value("appid") != context.appId ||
        req.get_param_value("redirect_uri").empty() ||
        req.get_param_value("scope") != "snsapi_login") {
      res.set_content(page("<p class=\"error\">参数错误，请检查appid和redirect_uri。</p>"),
                      "text/html; charset=utf-8");
      return;
    }
    const std::string uuid = context.logins.Start();
    res.set_content(
        page("<div class=\"qrcode\"><img class=\"qrcode lightBorder\" src=\"/connect/qrcode/" +
             uuid + "\" /></div><p>请使用微信扫描二维码登录</p>"),
        "text/html; charset=utf-8");
  });
  server.Get(R"(/connect/qrcode/([A-Za-z]{16}))", [&context](const httplib::Request& req,
                                                             httplib::Response& res) {
    const std::string uuid = req.matches[1];
    // Only uuids still tracked get a picture; one that was evicted or never started gets 404.
    if (!context.logins.Knows(uuid)) return void(res.status = 404);
    if (const auto picture = context.HostilePictureFor("qrPictureKind"))
      return res.set_content(*picture, "image/png");
    res.set_content(Pictures::QrCode("http://127.0.0.1:" + std::to_string(context.wxLoginPort) +
                                     "/connect/confirm?uuid=" + uuid),
                    "image/png");
  });
}

void AddWxPollRoutes(httplib::Server& server, StandInContext& context) {
  server.Get("/connect/l/qrconnect",
             [&context](const httplib::Request& req, httplib::Response& res) {
               context.Count("poll");
               // Any other value of last, including none, counts as a scan poll.
               const bool confirmPoll = req.get_param_value("last") == "404";
               const PollAnswer answer = context.logins.Poll(
                   req.get_param_value("uuid"), confirmPoll, context.script, context.accounts);
               // A nothing-new answer is held for pollHoldMs, as a long poll would be. If the
               // servers stop in the meantime, the reply is 503 instead.
               if (answer.nothingNew && !context.Hold(context.script.Int("pollHoldMs")))
                 return void(res.status = 503);
               res.set_content(answer.body, "text/javascript");
             });
}
