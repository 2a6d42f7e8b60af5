/*
 * The settings window over a CSettingForm. The constructor fills three line edits and three combo
 * boxes from the form's values; OK copies them back, lets the form Check them, and either applies
 * them to CSettings or points the user at the refused field. Messages and the KIF association go
 * through two callbacks, a message box and AssociateKif by default, which the header's setters can
 * replace.
 */
#include "gui/settingdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kifassociation.h"
#include "app/settings.h"
#include "gui/datafiles.h"
#include "gui/messagebox.h"
#include "platform/datafolder.h"
#include "platform/output.h"
#include "platform/process.h"

namespace marovan {

namespace {

// Turns UTF-8 literals such as the Japanese labels into QString.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

DlgSetting::DlgSetting(CSettings& settings, const std::filesystem::path& dataDir, int installedMB,
                       int processors, QWidget* parent)
    : QDialog(parent),
      m_Settings(settings),
      m_Form(settings, dataDir, installedMB, processors),
      m_pMemory(new QLineEdit(QString::fromStdString(m_Form.m_strMemory), this)),
      m_pThreads(new QLineEdit(QString::fromStdString(m_Form.m_strThreads), this)),
      m_pAnswerTime(new QLineEdit(QString::fromStdString(m_Form.m_strAnswerTime), this)),
      m_pVolume(new QComboBox(this)),
      m_pPieceImage(new QComboBox(this)),
      m_pOutputLevel(new QComboBox(this)),
      m_pAssociate(new QPushButton(Q("関連付け"), this)) {
    setWindowTitle(Q("Marovan設定"));
    // Each text field takes at most 6 characters.
    for (QLineEdit* edit : {m_pMemory, m_pThreads, m_pAnswerTime}) edit->setMaxLength(6);
    for (const char* name : kKomaotoVolumeNames) m_pVolume->addItem(Q(name));
    // Each list is filled before its index is set, so the form's index points at an existing item.
    m_pVolume->setCurrentIndex(m_Form.m_nVolume);
    for (const std::string& name : m_Form.PieceImages()) m_pPieceImage->addItem(QString::fromStdString(name));
    m_pPieceImage->setCurrentIndex(m_Form.m_nPieceImage);
    for (const char* name : kOutputLevelNames) m_pOutputLevel->addItem(Q(name));
    m_pOutputLevel->setCurrentIndex(m_Form.m_nOutputLevel);

    auto* form = new QFormLayout;
    form->addRow(Q("使用メモリー(※)："), m_pMemory);
    form->addRow(Q("スレッド数(※)："), m_pThreads);
    form->addRow(Q("駒音 音量："), m_pVolume);
    form->addRow(Q("駒表示："), m_pPieceImage);
    form->addRow(Q("次の１手回答 制限時間(秒)："), m_pAnswerTime);
    form->addRow(Q("出力ウィンドウの表示："), m_pOutputLevel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ActionRole keeps the association button from closing the dialog the way OK and Cancel do.
    buttons->addButton(m_pAssociate, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(Q("※変更した場合はMarovanを再起動してください。"), this));
    layout->addWidget(buttons);
    // OK goes through the overridden accept, which may refuse and keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgSetting::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgSetting::reject);
    connect(m_pAssociate, &QPushButton::clicked, this, &DlgSetting::Associate);

    // The default shower titles its box with the window title; SetMessageShower replaces it.
    m_ShowMessage = [this](const std::string& text, bool warning) {
        ShowMessageBox(this, windowTitle().toStdString(), text, warning);
    };
    // The icon path is computed once here and captured by value; association itself runs only when
    // the button is clicked.
    const std::filesystem::path icon = dataDir / datafile::kAppIcon;
    m_Associate = [icon](std::string& error) {
        return AssociateKif(ProgramFile(), icon, CXdgFolders::FromEnvironment(), RunProgram, error);
    };
}

QWidget* DlgSetting::FieldWidget(CSettingForm::Field field) const {
    switch (field) {
        case CSettingForm::Field::kMemory:
            return m_pMemory;
        case CSettingForm::Field::kThreads:
            return m_pThreads;
        case CSettingForm::Field::kVolume:
            return m_pVolume;
        case CSettingForm::Field::kPieceImage:
            return m_pPieceImage;
        case CSettingForm::Field::kAnswerTime:
            return m_pAnswerTime;
        case CSettingForm::Field::kOutputLevel:
            return m_pOutputLevel;
    }
    // Reached only for a value outside the listed ones; the memory field is the fallback.
    return m_pMemory;
}

void DlgSetting::accept() {
    // All six fields are copied back before Check, so the form judges them as a whole.
    m_Form.m_strMemory = m_pMemory->text().toStdString();
    m_Form.m_strThreads = m_pThreads->text().toStdString();
    m_Form.m_strAnswerTime = m_pAnswerTime->text().toStdString();
    m_Form.m_nVolume = m_pVolume->currentIndex();
    m_Form.m_nPieceImage = m_pPieceImage->currentIndex();
    m_Form.m_nOutputLevel = m_pOutputLevel->currentIndex();
    // A refusal carries its message and the field to blame; none means the values pass.
    if (const auto refusal = m_Form.Check()) {
        m_ShowMessage(refusal->m_strText, true);
        QWidget* field = FieldWidget(refusal->m_Field);
        field->setFocus();
        // In a line edit the text is selected so that typing replaces the refused value; a combo
        // box is only focused.
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
        return;
    }
    // Applied only after a passed check; QDialog::accept then closes with Accepted.
    m_Form.Apply(m_Settings);
    QDialog::accept();
}

void DlgSetting::Associate() {
    std::string error;
    if (m_Associate(error)) {
        m_ShowMessage(kAssociationDone, false);
    } else {
        // A failure goes both to the error output, with the failed step, and to a warning box.
        OutputError("関連付け: " + error + "\r\n");
        m_ShowMessage(kAssociationFailed, true);
    }
}

}  // namespace marovan
