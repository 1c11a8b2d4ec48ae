#include "CGoodsPage.h"

CGoodsPage::CGoodsPage() = default;
CGoodsPage::~CGoodsPage() = default;

void CGoodsPage::Bind(DuiLib::CContainerUI*) {}
void CGoodsPage::BindDetail(DuiLib::CContainerUI*) {}
bool CGoodsPage::OnClick(DuiLib::CControlUI*) { return false; }
