#include "CLottery.h"

CLottery::CLottery() = default;
CLottery::~CLottery() = default;

void CLottery::Bind(DuiLib::CContainerUI*) {}
void CLottery::BindPrizePanel(DuiLib::CContainerUI*) {}
void CLottery::BindNoPrizePanel(DuiLib::CContainerUI*) {}
void CLottery::BindNoChancePanel(DuiLib::CContainerUI*) {}
void CLottery::Show() {}
void CLottery::RequestProgress() {}
void CLottery::SetChances(int) {}
DuiLib::CControlUI* CLottery::GetExchangeButton() const { return nullptr; }
bool CLottery::OnClick(DuiLib::CControlUI*) { return false; }
