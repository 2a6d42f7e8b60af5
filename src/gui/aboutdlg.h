#pragma once
// The about box: program name and version, the maker, the home page, "OK" and "Go" (the home page
// in the browser).
#include <QDialog>

#include "gui/urlopener.h"

namespace marovan {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(IUrlOpener& opener, QWidget* parent = nullptr);
};

}  // namespace marovan
