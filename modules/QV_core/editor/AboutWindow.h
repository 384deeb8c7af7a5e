#pragma once

#include "modules/QV_core/ui/PopupWindows.h"

/** The about box: product, version and the maker's link. */
class QVAboutWindow : public QVPopupWindow
{
public:
    QVAboutWindow() { setName ("About"); }
};
