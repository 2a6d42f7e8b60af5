/*
 * Builds the about box: three labels stacked beside a column of two buttons. "OK" closes the
 * dialog through accept, and "Go" asks the given opener for the home page while the dialog stays
 * open.
 */
#include "gui/aboutdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogfont.h"
#include "gui/mainframe.h"

namespace marovan {

CAboutDlg::CAboutDlg(IUrlOpener& opener, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    setFont(DialogFont());
    auto* name = new QLabel(QString::fromUtf8("Marovan Ver ") + QString::fromUtf8(kVersion));
    name->setObjectName("version");
    auto* maker = new QLabel(QString::fromUtf8(kMakerLine));
    maker->setObjectName("maker");
    auto* page = new QLabel(QString::fromUtf8(kHomePageAddress));
    page->setObjectName("homePage");
    page->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* go = new QPushButton("Go");
    go->setObjectName("go");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The lambda holds a reference to the opener, so the opener must outlive the dialog.
    connect(go, &QPushButton::clicked, this, [&opener] { opener.Open(WebPage::Home); });

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(maker);
    text->addWidget(page);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(go);
    buttons->addStretch();
    // Passing this installs the layout on the dialog. Stretch factor 1 gives any extra width to
    // the text column rather than the buttons.
    auto* whole = new QHBoxLayout(this);
    whole->addLayout(text, 1);
    whole->addLayout(buttons);
}

}  // namespace marovan
