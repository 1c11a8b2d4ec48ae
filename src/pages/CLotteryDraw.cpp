// The lottery's clicks, the draw and the spin. A click spends a chance and starts the spin at
// once, aimed at the no-prize cell; the draw reply, when it comes while its spin runs, re-aims the
// spin at the drawn prize's cell. The spin slows down twice and shows the result one interval
// after its last step. A reply that comes later decides no spin, since the user has seen the
// result already: it brings the server's figures unless a newer draw's reply has been heard,
// and a session error ends the session whenever it comes.

#include "CLottery.h"
#include "CWxLogin.h"
#include "LotterySpin.h"
#include "MainWindowCalls.h"
#include "foundation/InstallFolders.h"
#include "foundation/Settings.h"
#include "foundation/TextConversion.h"
#include "ui/ControlText.h"

namespace {

constexpr unsigned kFastStepMs = 100;
constexpr unsigned kSlowStepMs = 200;
constexpr unsigned kLastTurnStepMs = 400;

}  // namespace

bool CLottery::OnClick(DuiLib::CControlUI* sender) {
  auto is = [sender](DuiLib::CControlUI* member) { return member && sender == member; };
  if (is(m_pCloseBtn)) {
    // A running spin goes on behind the closed page.
    if (m_pContainer) m_pContainer->SetVisible(false);
  } else if (is(m_pStartBtn) || is(m_pContinueBtn) || is(m_pAgainBtn)) {
    MainWindow::ShowPage(false, m_pPrizePanel);
    // A count below zero, which only a broken server sends, is no chance either.
    if (m_chances > 0) {
      // Shown before the button is disabled: SetChances is ignored during a spin.
      SetChances(m_chances - 1);
      if (m_pStartBtn) m_pStartBtn->SetEnabled(false);
      StartDraw();
    } else {
      MainWindow::ShowPage(true, m_pNoChancePanel);
    }
  } else if (is(m_pPrizeCloseBtn)) {
    MainWindow::ShowPage(false, m_pPrizePanel);
  } else if (is(m_pNoPrizeCloseBtn) || is(m_pNoPrizeOkBtn)) {
    MainWindow::ShowPage(false, m_pNoPrizePanel);
  } else if (is(m_pNoChanceCloseBtn) || is(m_pLaterBtn)) {
    MainWindow::ShowPage(false, m_pNoChancePanel);
  } else {
    return false;
  }
  return true;
}

bool CLottery::StartDraw() {
  m_spinTarget = static_cast<unsigned>(m_defaultTarget);
  m_steps = 0;
  // Only this draw's own reply may show a prize at the end of this spin.
  m_prizeFlag = false;
  m_drawnPrizeId = 0;
  m_drawnBalance = 0;
  m_drawnChances = 0;
  m_spinning = true;
  RestartSpinTimer(kFastStepMs);
  const unsigned draw = ++m_drawSerial;
  const std::string url = Settings::Get("ApiBase") + "/api/treasure/draw";
  const std::string session = MainWindow::GetCookie();
  CHttpClient::GetWithCookie(
      &m_client, url.c_str(), session.c_str(),
      [this, draw, session](bool ok, const char* body, unsigned long length, const char* cookie) {
        // A reply to a session since replaced says nothing of the account shown now.
        if (MainWindow::GetCookie() != session) return true;
        if (draw == m_drawSerial) return OnDrawReply(ok, body, length, cookie);
        if (ok && body) OnLateDrawReply(draw, body);
        return true;
      });
  return true;
}

void CLottery::RestartSpinTimer(unsigned intervalMs) {
  m_spinTimer.KillAllTimers();
  m_spinTimer.SetTimer(intervalMs, false, [this](unsigned long timerId) { OnSpinTimer(timerId); });
}

bool CLottery::OnDrawReply(bool ok, const char* body, unsigned long, const char*) {
  // Without a readable reply the spin runs on to the target it has.
  if (!ok || !body) return true;
  if (!m_spinning) {
    OnLateDrawReply(m_drawSerial, body);
    return true;
  }
  const DrawReply outcome = ReadDraw(body);
  if (outcome.kind == ReplyKind::Unreadable) return true;
  m_newestHeardDraw = m_drawSerial;
  if (outcome.kind == ReplyKind::Accepted) {
    m_drawnPrizeId = outcome.id;
    m_spinTarget = SpinTargetFor(outcome.id, m_steps);
    m_prizeFlag = outcome.prize;
    m_drawnBalance = outcome.balance.value_or(0);
    m_drawnChances = outcome.chances.value_or(0);
    return true;
  }
  if (IsSessionError(outcome.errcode)) {
    EndSessionOf(outcome);
    return true;
  }
  // The chance the click spent stays spent.
  StopSpin();
  SetControlText(m_pNoPrizeMsg, TryUtf8ToAnsi(outcome.errmsg).value_or(""));
  MainWindow::ShowPage(true, m_pNoPrizePanel);
  return true;
}

void CLottery::OnLateDrawReply(unsigned draw, const char* body) {
  const DrawReply outcome = ReadDraw(body);
  if (outcome.kind == ReplyKind::Unreadable) return;
  if (outcome.kind == ReplyKind::Refused && IsSessionError(outcome.errcode)) {
    EndSessionOf(outcome);
    return;
  }
  if (draw < m_newestHeardDraw) return;
  m_newestHeardDraw = draw;
  // A refusal has nothing to bring: its spin has shown its result.
  if (outcome.kind != ReplyKind::Accepted) return;
  if (outcome.chances) SetChances(*outcome.chances);
  if (outcome.balance) MainWindow::ShowBalanceBadge(*outcome.balance);
}

// No spin goes on for a session that has ended.
void CLottery::EndSessionOf(const DrawReply& refusal) {
  StopSpin();
  MainWindow::ShowLoginError(refusal.errcode, TryUtf8ToAnsi(refusal.errmsg).value_or(""));
}

void CLottery::OnSpinTimer(unsigned long) {
  if (m_steps > m_spinTarget) {
    ShowSpinResult();
    return;
  }
  HideHighlights();
  const unsigned cell = m_steps % kSpinCells;
  if (cell < m_cells.size() && m_cells[cell].highlight) m_cells[cell].highlight->SetVisible(true);
  if (m_steps == kSlowDownStep) RestartSpinTimer(kSlowStepMs);
  // Later, so that when both hold on one tick the last turn's pace stands.
  if (m_steps == m_spinTarget - kSpinCells) RestartSpinTimer(kLastTurnStepMs);
  ++m_steps;
}

void CLottery::ShowSpinResult() {
  const bool won = m_prizeFlag;
  if (won) {
    MainWindow::ShowPage(true, m_pPrizePanel);
    SetControlImage(m_pPrizeImage,
                    GetLotteryFolder() + "icon_" + std::to_string(m_drawnPrizeId) + ".png");
    MainWindow::ShowBalanceBadge(m_drawnBalance);
  } else {
    // The message label keeps what it has: the layout's text, or a refused draw's message.
    MainWindow::ShowPage(true, m_pNoPrizePanel);
  }
  EndSpin();
  m_prizeFlag = false;
  m_drawnPrizeId = 0;
  if (m_pStartBtn) m_pStartBtn->SetEnabled(true);
  if (won) {
    SetChances(m_drawnChances);
    m_drawnChances = 0;
    m_drawnBalance = 0;
  }
}

void CLottery::StopSpin() {
  if (m_pStartBtn) m_pStartBtn->SetEnabled(true);
  EndSpin();
  HideHighlights();
}

void CLottery::EndSpin() {
  m_spinTimer.KillAllTimers();
  m_steps = 0;
  m_spinning = false;
}

void CLottery::HideHighlights() {
  for (const PrizeCell& cell : m_cells)
    if (cell.highlight) cell.highlight->SetVisible(false);
}
