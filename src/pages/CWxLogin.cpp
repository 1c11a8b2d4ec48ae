#include "CWxLogin.h"

CWxLogin::CWxLogin() = default;
CWxLogin::~CWxLogin() = default;

void CWxLogin::Bind(DuiLib::CContainerUI*) {}
bool CWxLogin::IsLoggedIn() const { return m_userInfo.loggedIn; }
std::string CWxLogin::GetCookie() const { return m_userInfo.cookie; }
std::string CWxLogin::GetToken() const { return m_userInfo.token; }
const WxUserInfo& CWxLogin::GetUserInfo() const { return m_userInfo; }
void CWxLogin::LoginWithToken(std::string) {}
void CWxLogin::StartQrLogin() {}
void CWxLogin::Logout() {}
void CWxLogin::ClearCredentials() {}
bool CWxLogin::OnClick(DuiLib::CControlUI*) { return false; }
