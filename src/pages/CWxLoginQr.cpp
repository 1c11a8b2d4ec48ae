// The WeChat QR-code login of CWxLogin: the QR page gives a uuid, its picture is shown, two
// long polls wait for the scan and the confirmation, the code WeChat then hands out is exchanged
// for a token, and the token goes to the signed login. Each step has exactly one request in
// flight under m_client, and every next request goes out as m_retry paces it.

#include "CWxLogin.h"
#include "MainWindowCalls.h"
#include "foundation/InstallFolders.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/TextConversion.h"
#include "foundation/TimeStamp.h"
#include "foundation/UrlText.h"
#include "replies/QrLoginReplies.h"
#include "ui/ControlText.h"
#include "win32/Files.h"

int g_mmCallbackTries = 0;

namespace {

constexpr char kQrPictureFile[] = "wxLogin.jpg";

// A WeChat host URL: written as https, spoken as plain HTTP by the client, on port 80 unless the
// host setting names its own.
std::string WxUrl(const char* hostSetting, const std::string& pathAndQuery) {
  const std::string host = Settings::Get(hostSetting);
  const bool hasPort = host.find(':') != std::string::npos;
  return "https://" + host + (hasPort ? "" : ":80") + pathAndQuery;
}

}  // namespace

void CWxLogin::StartQrLogin() {
  if (m_state != LoginState::Idle) return;
  m_state = LoginState::Pending;
  if (!m_pWait || !m_pCode) return;
  // A login started again from a reply (a void token) keeps the pacing of what led to it.
  m_client.CancelAll();
  m_retry.Cancel();
  RequestNewCode(false);
}

void CWxLogin::RequestNewCode(bool failed) {
  // Each code gets all its exchanges, whatever a login closed during one left over.
  g_mmCallbackTries = 0;
  SetQrStatus(QrStatus::Init);
  ShowControl(m_pWait, true);
  ShowControl(m_pCode, false);
  m_retry.Next(kQrPage, failed, [this] { RequestQrPage(); });
}

void CWxLogin::RequestQrPage() {
  const std::string url =
      WxUrl("WxLoginHost", "/connect/qrconnect?appid=" + QueryValue(Settings::Get("WxAppId")) +
                               "&redirect_uri=" + Settings::Get("ApiBase") +
                               "/api/user/mmCallback&response_type=code&scope=snsapi_login"
                               "&state=test#wechat_redirect");
  CHttpClient::GetWithAcceptHeaders(
      &m_client, url.c_str(),
      [this](bool ok, const char* body, unsigned long length, const char* cookie) {
        return OnQrPageReply(ok, body, length, cookie);
      });
}

bool CWxLogin::OnQrPageReply(bool ok, const char* body, unsigned long, const char*) {
  const QrPageReply page = ok && body ? ReadQrPage(body) : QrPageReply{};
  if (page.kind != ReplyKind::Accepted) {
    RequestNewCode(!ok);
    return true;
  }
  const std::string& uuid = page.uuid;
  const std::string path = GetLotteryFolder() + kQrPictureFile;
  const std::string url = WxUrl("WxLoginHost", "/connect/qrcode/" + EscapeUrlBreakers(uuid, "?"));
  m_retry.Next(kQrPicture, false, [this, path, url, uuid] {
    // The user waits for this picture: it goes as a login step, never behind other pictures.
    CHttpClient::Download(
        &m_client, url.c_str(), path.c_str(),
        [this, path, uuid](int code, const char*) { return OnQrImageDownloaded(code, path, uuid); },
        CHttpWorkerPool::Priority::User);
  });
  return true;
}

bool CWxLogin::OnQrImageDownloaded(int code, const std::string& path, const std::string& uuid) {
  if (code != 0 || !PathFileExistsA(path.c_str())) {
    // A code whose picture cannot be had is of no use: a new one.
    WriteLog(2, "下载文件异常\n");
    RequestNewCode(true);
    return true;
  }
  if (!m_pWait || !m_pCode) return true;
  m_pWait->SetVisible(false);
  m_pCode->SetVisible(true);
  SetControlImage(m_pCode, path);
  m_retry.Next(kScanPoll, false, [this, uuid] { PollScan(uuid); });
  return true;
}

void CWxLogin::PollScan(const std::string& uuid) {
  const std::string url = WxUrl(
      "WxPollHost", "/connect/l/qrconnect?uuid=" + QueryValue(uuid) + "&_=" + GetTimeStampMs());
  CHttpClient::GetWithAcceptHeaders(
      &m_client, url.c_str(), [this, uuid](bool ok, const char* body, unsigned long, const char*) {
        return OnPollScanReply(ok, body, uuid);
      });
}

bool CWxLogin::OnPollScanReply(bool ok, const char* body, const std::string& uuid) {
  switch ((ok && body ? ReadScanPoll(body) : ScanPollReply{}).kind) {
    case ReplyKind::Accepted:
      SetQrStatus(QrStatus::Scanned);
      m_retry.Next(kConfirmPoll, false, [this, uuid] { PollConfirm(uuid); });
      break;
    case ReplyKind::Refused:
      RequestNewCode(false);
      break;
    case ReplyKind::Unreadable:
      m_retry.Next(kScanPoll, !ok, [this, uuid] { PollScan(uuid); });
      break;
  }
  return true;
}

void CWxLogin::PollConfirm(const std::string& uuid) {
  const std::string url = WxUrl("WxPollHost", "/connect/l/qrconnect?uuid=" + QueryValue(uuid) +
                                                  "&last=404&_=" + GetTimeStampMs());
  CHttpClient::GetWithAcceptHeaders(
      &m_client, url.c_str(), [this, uuid](bool ok, const char* body, unsigned long, const char*) {
        return OnPollConfirmReply(ok, body, uuid);
      });
}

bool CWxLogin::OnPollConfirmReply(bool ok, const char* body, const std::string& uuid) {
  const ConfirmPollReply reply = ok && body ? ReadConfirmPoll(body) : ConfirmPollReply{};
  switch (reply.kind) {
    case ReplyKind::Refused:
      if (reply.expired) {
        RequestNewCode(false);
        return true;
      }
      m_retry.Next(kScanPoll, false, [this, uuid] { PollScan(uuid); });
      SetQrStatus(QrStatus::Cancelled);
      return true;
    case ReplyKind::Accepted:
      m_retry.Next(kCodeExchange, false, [this, code = reply.code] { RequestMmCallback(code); });
      return true;
    case ReplyKind::Unreadable:
      m_retry.Next(kConfirmPoll, !ok, [this, uuid] { PollConfirm(uuid); });
      return true;
  }
  return true;
}

void CWxLogin::RequestMmCallback(const std::string& code) {
  if (++g_mmCallbackTries > kMaxMmCallbackTries) {
    // The code will not be exchanged: a new one, rather than a panel that waits for nothing.
    RequestNewCode(false);
    return;
  }
  const std::string url =
      Settings::Get("ApiBase") + "/api/user/mmCallback?code=" + QueryValue(code) + "&state=test";
  CHttpClient::GetWithAcceptHeaders(
      &m_client, url.c_str(), [this, code](bool ok, const char* body, unsigned long, const char*) {
        return OnMmCallbackReply(ok, body, code);
      });
}

void CWxLogin::RetryMmCallback(const std::string& code, bool failed) {
  // Spent tries need no wait of their own: the new code is paced.
  if (g_mmCallbackTries >= kMaxMmCallbackTries) {
    RequestMmCallback(code);
    return;
  }
  m_retry.Next(kCodeExchange, failed, [this, code] { RequestMmCallback(code); });
}

bool CWxLogin::OnMmCallbackReply(bool ok, const char* body, const std::string& code) {
  if (!ok || !body) {
    RetryMmCallback(code, true);
    return true;
  }
  const CodeExchangeReply reply = ReadCodeExchange(body);
  if (reply.kind != ReplyKind::Accepted) {
    WriteLog(2, "没找token");
    RetryMmCallback(code, false);
    return true;
  }
  g_mmCallbackTries = 0;
  const std::string& token = reply.token;
  m_retry.Next(kSignedLogin, false, [this, token] { SendLogin(BuildLoginUrl(token)); });
  return true;
}
