/*
 * Shows a CKifAnalysisForm that it does not own as a non-modal dialog. 棋譜解析開始 copies the level and
 * the start-position choice into the form and starts it. Each change the form reports refreshes
 * the controls and then calls the owner's callback. Closing only hides the window, and the
 * destructor removes from the form the handler that captures this dialog.
 */
#include "gui/dlgkifanalysis.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/kifanalysisform.h"
#include "gui/checkeddialog.h"
#include "gui/dialogfont.h"

namespace marovan {

CDlgKifAnalysis::CDlgKifAnalysis(CKifAnalysisForm& form, std::function<void()> changed, QWidget* parent)
    : QDialog(parent),
      m_Form(form),
      m_Changed(std::move(changed)),
      m_pLevel(new QComboBox),
      m_pFromCurrent(new QCheckBox(QString::fromUtf8("現在の局面からスタート"))),
      m_pStart(new QPushButton(QString::fromUtf8("棋譜解析開始"))),
      m_pStop(new QPushButton(QString::fromUtf8("停止"))),
      m_pClose(new QPushButton(QString::fromUtf8("閉じる"))),
      m_pStatus(new QLabel),
      m_pElapsed(new QLabel) {
    setWindowTitle(QString::fromUtf8("棋譜解析"));
    setFont(DialogFont());
    setModal(false);
    m_pLevel->setObjectName("level");
    m_pFromCurrent->setObjectName("fromCurrent");
    m_pStart->setObjectName("start");
    m_pStop->setObjectName("stop");
    m_pClose->setObjectName("close");
    m_pStatus->setObjectName("status");
    m_pElapsed->setObjectName("elapsed");
    for (const std::string& item : m_Form.LevelItems()) m_pLevel->addItem(Q(item));
    // Combo rows are levels offset by kMinLevel: Level() - kMinLevel going in, and currentIndex()
    // + kMinLevel coming out in the start handler.
    m_pLevel->setCurrentIndex(m_Form.Level() - CKifAnalysisForm::kMinLevel);
    m_pFromCurrent->setChecked(m_Form.StartFromCurrent());
    m_pStatus->setMinimumWidth(120);
    m_pElapsed->setMinimumWidth(120);

    connect(m_pStart, &QPushButton::clicked, this, [this] {
        m_Form.SetLevel(m_pLevel->currentIndex() + CKifAnalysisForm::kMinLevel);
        m_Form.SetStartFromCurrent(m_pFromCurrent->isChecked());
        m_Form.Start();
    });
    connect(m_pStop, &QPushButton::clicked, this, [this] { m_Form.Stop(); });
    connect(m_pClose, &QPushButton::clicked, this, &QWidget::close);
    // The dialog refreshes first, then the owner's callback runs if one was given.
    m_Form.SetChangedHandler([this] {
        Refresh();
        if (m_Changed) m_Changed();
    });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QString::fromUtf8("レベル")), 0, 0);
    fields->addWidget(m_pLevel, 0, 1);
    fields->addWidget(m_pFromCurrent, 1, 0, 1, 2);
    fields->addWidget(m_pStatus, 2, 0);
    fields->addWidget(m_pElapsed, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pStart);
    buttons->addWidget(m_pStop);
    buttons->addWidget(m_pClose);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(fields);
    whole->addLayout(buttons);
    Refresh();
}

// Clearing the handler stops the form from calling into a destroyed dialog.
CDlgKifAnalysis::~CDlgKifAnalysis() { m_Form.SetChangedHandler(nullptr); }

void CDlgKifAnalysis::ShowCentredOn(const QRect& mainFrame) {
    // The form is told of the show before the dialog is sized and centred on the main frame.
    m_Form.Show();
    adjustSize();
    move(mainFrame.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
}

// "閉じる" and the close button hide the dialog; an analysis in progress goes on.
void CDlgKifAnalysis::closeEvent(QCloseEvent* event) {
    m_Form.Close();
    hide();
    // Ignoring the event keeps the widget alive; Close has already told the form and hide has
    // taken the dialog off screen.
    event->ignore();
}

void CDlgKifAnalysis::Refresh() {
    // Each control's enabled state comes from the form's rules; the checkbox follows CanStart,
    // like the start button.
    m_pLevel->setEnabled(m_Form.CanChooseLevel());
    m_pFromCurrent->setEnabled(m_Form.CanStart());
    m_pStart->setEnabled(m_Form.CanStart());
    m_pStop->setEnabled(m_Form.CanStop());
    m_pStatus->setText(Q(m_Form.Status()));
    m_pElapsed->setText(Q(m_Form.ElapsedText()));
}

}  // namespace marovan
