#pragma once
// The lottery page: eight prize cells with pictures cached across runs, the chance count on the
// start button and the title bar, the phone-bill balance, and the draw with its spin, which
// moves a highlight from cell to cell and stops on the drawn prize. The spin runs on one
// repeating timer of m_spinTimer; the replies come through m_client. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "CLotteryPictures.h"
#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"
#include "foundation/CHttpClient.h"
#include "foundation/CTimerObserver.h"
#include "replies/LotteryReplies.h"

// One prize cell; either control is null when the layout lacks it.
struct PrizeCell {
  DuiLib::CControlUI* highlight;  // prize_select, the frame the spin moves
  DuiLib::CControlUI* picture;    // prize_info, whose background is the prize picture
};

class CLottery {
 public:
  CLottery();
  ~CLottery();
  CLottery(const CLottery&) = delete;
  CLottery& operator=(const CLottery&) = delete;

  void Bind(DuiLib::CContainerUI* panel);
  void BindPrizePanel(DuiLib::CContainerUI* panel);
  void BindNoPrizePanel(DuiLib::CContainerUI* panel);
  void BindNoChancePanel(DuiLib::CContainerUI* panel);
  // Opens the lottery panel and fetches the prize configuration again.
  void Show();
  void RequestLotteryInfo();
  bool OnLotteryInfoReply(bool ok, const char* body, unsigned long length, const char* cookie);
  // code 0: the picture is saved and shows; any other: the cell keeps the picture it has.
  bool OnPrizeImageDownloaded(int code, unsigned cellIndex, const std::string& path);
  // Fetches chances and balance and shows them in the title bar.
  void RequestProgress();
  bool OnProgressReply(bool ok, const char* body, unsigned long length, const char* cookie);
  // Ignored while a spin runs.
  void SetChances(int chances);
  // The prize page's exchangeBtn, which the main window handles itself.
  DuiLib::CControlUI* GetExchangeButton() const;

  // True when the sender is one of the page's controls.
  bool OnClick(DuiLib::CControlUI* sender);
  bool StartDraw();
  // The reply of the latest draw. One that comes once its spin has ended aims no spin: it only
  // brings the server's balance and chances, or ends the session.
  bool OnDrawReply(bool ok, const char* body, unsigned long length, const char* cookie);
  void RestartSpinTimer(unsigned intervalMs);
  void OnSpinTimer(unsigned long timerId);

 private:
  void HideHighlights();
  void ShowSpinResult();
  void EndSpin();
  // Ends the spin before its result: the start button enabled, no highlight shown.
  void StopSpin();
  // The reply of a draw whose spin has ended, or of an earlier draw than the latest.
  void OnLateDrawReply(unsigned draw, const char* body);
  void EndSessionOf(const DrawReply& refusal);

  DuiLib::CContainerUI* m_pContainer = nullptr;
  DuiLib::CControlUI* m_pCloseBtn = nullptr;
  DuiLib::CControlUI* m_pStartBtn = nullptr;
  DuiLib::CControlUI* m_pRemainLabel = nullptr;
  std::vector<PrizeCell> m_cells;
  DuiLib::CContainerUI* m_pPrizePanel = nullptr;
  DuiLib::CControlUI* m_pPrizeImage = nullptr;
  DuiLib::CControlUI* m_pPrizeCloseBtn = nullptr;
  DuiLib::CControlUI* m_pExchangeBtn = nullptr;
  DuiLib::CControlUI* m_pContinueBtn = nullptr;
  DuiLib::CContainerUI* m_pNoPrizePanel = nullptr;
  DuiLib::CControlUI* m_pNoPrizeMsg = nullptr;
  DuiLib::CControlUI* m_pNoPrizeCloseBtn = nullptr;
  DuiLib::CControlUI* m_pAgainBtn = nullptr;
  DuiLib::CControlUI* m_pNoPrizeOkBtn = nullptr;
  DuiLib::CContainerUI* m_pNoChancePanel = nullptr;
  DuiLib::CControlUI* m_pNoChanceCloseBtn = nullptr;
  DuiLib::CControlUI* m_pLaterBtn = nullptr;
  CHttpClient m_client;
  // The pictures of the configuration last read; null until one is.
  std::unique_ptr<CLotteryPictures> m_pictures;
  CTimerObserver m_spinTimer;
  int m_chances = 0;
  unsigned m_steps = 0;
  unsigned m_spinTarget = 64;
  int m_defaultTarget = 0;
  unsigned m_drawnPrizeId = 0;
  bool m_prizeFlag = false;
  int m_drawnBalance = 0;  // hundredths; negative when the account owes
  int m_drawnChances = 0;
  bool m_spinning = false;
  // Counts the draws, so that a reply knows whether a later draw has started since its own.
  unsigned m_drawSerial = 0;
  // The newest draw whose reply has been heard: an older one no longer speaks for the account.
  unsigned m_newestHeardDraw = 0;
};
