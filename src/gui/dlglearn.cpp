/*
 * Builds two modeless dialogs that delete themselves and only forward their buttons. CDlgLearn
 * owns a CLearnDialogModel, sends its learning buttons to that model and shows the model's
 * messages in message boxes. CDialogGA calls a stop callback from outside. Both tell their creator
 * about the close through a callback that runs at most once, from done(). Because of
 * WA_DeleteOnClose, done() also deletes the dialog, so the creator must drop its pointer when that
 * callback runs.
 */
#include "gui/dlglearn.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogfont.h"
#include "gui/messagebox.h"

namespace marovan {

namespace {

QPushButton* Button(const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    // With autoDefault off, a button does not become the default just because it has focus, so
    // Enter does not press whichever learning button was last focused.
    b->setAutoDefault(false);
    return b;
}

// The two edit boxes of each template, which nothing fills.
void AddIdleEdits(QVBoxLayout* layout) {
    for (int i = 0; i < 2; ++i) {
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        layout->addWidget(edit);
    }
}

// The creator hears of the close once, however often the dialog is done.
void TellClosed(std::function<void()>& onClosed) {
    // An empty callback, or one already taken by an earlier call, makes this do nothing.
    if (!onClosed) return;
    // Moving the callback out and clearing the member before calling it means a second done()
    // finds it empty. This also holds for a call made from inside the callback itself. A
    // moved-from std::function is only in an unspecified state, so the explicit nullptr is what
    // guarantees this.
    const std::function<void()> closed = std::move(onClosed);
    onClosed = nullptr;
    closed();
}

}  // namespace

CDlgLearn::CDlgLearn(std::filesystem::path dataFolder, CShogiParamManager& params, IUiQueue& queue,
                     std::function<void()> onClosed, QWidget* parent)
    : QDialog(parent), m_OnClosed(std::move(onClosed)) {
    setWindowTitle(QString::fromUtf8("機械学習"));
    setFont(DialogFont());
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // The model's message callback inverts its `information` flag before passing it to
    // ShowMessageBox. The box is parented to this dialog.
    m_pModel = std::make_unique<CLearnDialogModel>(std::move(dataFolder), params, queue,
                                                   [this](const std::string& text, bool information) {
                                                       ShowMessageBox(this, "Marovan", text, !information);
                                                   });
    auto* learn = Button("学習開始", "learn");
    auto* stop = Button("停止", "stop");
    auto* progress = Button("進行度学習開始", "progressLearn");
    auto* save = Button("保存", "save");
    auto* close = Button("閉じる", "close");
    // The lambdas reach the model through `this`; the model is owned by the dialog, so it lives
    // exactly as long as these connections.
    connect(learn, &QPushButton::clicked, this, [this] { m_pModel->StartLearning(); });
    connect(stop, &QPushButton::clicked, this, [this] { m_pModel->Stop(); });
    connect(progress, &QPushButton::clicked, this, [this] { m_pModel->StartProgressLearning(); });
    connect(save, &QPushButton::clicked, this, [this] { m_pModel->Save(); });
    // 閉じる rejects, and QDialog::reject ends in done(), so closing by this button goes through the
    // same close path as any other.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(learn, 0, 0);
    grid->addWidget(stop, 0, 1);
    grid->addWidget(progress, 1, 0);
    grid->addWidget(save, 1, 1);
    grid->addWidget(close, 2, 1);
    layout->addLayout(grid);
    AddIdleEdits(layout);
}

CDlgLearn::~CDlgLearn() = default;

// The model is closed before the creator hears of the close. After that, QDialog::done hides the
// dialog and, because of WA_DeleteOnClose, deletes it together with its model.
void CDlgLearn::done(int result) {
    m_pModel->Close();
    TellClosed(m_OnClosed);
    QDialog::done(result);
}

CDialogGA::CDialogGA(std::function<void()> stopThinking, std::function<void()> onClosed, QWidget* parent)
    : QDialog(parent), m_StopThinking(std::move(stopThinking)), m_OnClosed(std::move(onClosed)) {
    setWindowTitle(QString::fromUtf8("GAによる学習"));
    setFont(DialogFont());
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* learn = Button("学習開始", "learn");  // the GA learning is not part of this build
    auto* stop = Button("停止", "stop");
    auto* close = Button("閉じる", "close");
    // 停止 only calls the stop callback when one was given; an empty one leaves the button without
    // effect.
    connect(stop, &QPushButton::clicked, this, [this] {
        if (m_StopThinking) m_StopThinking();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QGridLayout;
    row->addWidget(learn, 0, 0);
    row->addWidget(stop, 0, 1);
    row->addWidget(close, 1, 1);
    layout->addLayout(row);
    AddIdleEdits(layout);
}

// Closing also stops the thinking, just as 停止 does, before the creator is told and the dialog is
// deleted.
void CDialogGA::done(int result) {
    if (m_StopThinking) m_StopThinking();
    TellClosed(m_OnClosed);
    QDialog::done(result);
}

}  // namespace marovan
