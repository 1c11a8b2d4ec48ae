#pragma once
// The window kit: retained control trees built from layouts, painted with cairo and pango.

#include "CActiveXUI.h"
#include "CButtonUI.h"
#include "CContainerUI.h"
#include "CControlUI.h"
#include "CDialogBuilder.h"
#include "CHorizontalLayoutUI.h"
#include "CLabelUI.h"
#include "CPaintManagerUI.h"
#include "CVerticalLayoutUI.h"
#include "CWindowWnd.h"
#include "UIDefines.h"
#include "WebBrowser.h"
