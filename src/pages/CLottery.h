#pragma once
// The lottery page: eight prize cells with pictures cached across runs, the chance count on the
// start button and the title bar, the phone-bill balance, and the draw with its spin, which
// moves a highlight from cell to cell and stops on the drawn prize. UI thread only.

#include "duilib/CContainerUI.h"
#include "duilib/CControlUI.h"
#include "foundation/CHttpClient.h"
#include "foundation/CTimerObserver.h"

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
  // Opens the lottery panel.
  void Show();
  // Fetches chances and balance and shows them in the title bar.
  void RequestProgress();
  // Ignored while a spin runs.
  void SetChances(int chances);
  // The prize page's exchangeBtn, which the main window handles itself.
  DuiLib::CControlUI* GetExchangeButton() const;
  // True when the sender is one of the page's controls.
  bool OnClick(DuiLib::CControlUI* sender);

 private:
  CHttpClient m_client;
  CTimerObserver m_timer;
};
