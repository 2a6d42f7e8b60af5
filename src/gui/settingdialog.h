#pragma once
// DlgSetting ("Marovan設定"): memory and threads for the next start, piece sound, piece images and the
// answer time, and the KIF association. The rules are CSettingForm's; this window shows them.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

#include "app/settingform.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace marovan {

class CSettings;

class DlgSetting : public QDialog {
    Q_OBJECT
public:
    // Shows a message the user must acknowledge (a box; headless, standard error).
    using MessageShower = std::function<void(const std::string& text, bool warning)>;
    // Associates KIF records with the program; false with `error` naming the failed step.
    using Associator = std::function<bool(std::string& error)>;

    DlgSetting(CSettings& settings, const std::filesystem::path& dataDir, int installedMB, int processors,
               QWidget* parent = nullptr);

    void SetMessageShower(MessageShower shower) { m_ShowMessage = std::move(shower); }
    void SetAssociator(Associator associator) { m_Associate = std::move(associator); }

    QLineEdit* MemoryEdit() const { return m_pMemory; }
    QLineEdit* ThreadsEdit() const { return m_pThreads; }
    QLineEdit* AnswerTimeEdit() const { return m_pAnswerTime; }
    QComboBox* VolumeCombo() const { return m_pVolume; }
    QComboBox* PieceImageCombo() const { return m_pPieceImage; }
    QPushButton* AssociateButton() const { return m_pAssociate; }

    // OK: stores and closes, or shows what is refused and focuses that field.
    void accept() override;

private:
    void Associate();
    QWidget* FieldWidget(CSettingForm::Field field) const;

    CSettings& m_Settings;
    CSettingForm m_Form;
    QLineEdit* m_pMemory;
    QLineEdit* m_pThreads;
    QLineEdit* m_pAnswerTime;
    QComboBox* m_pVolume;
    QComboBox* m_pPieceImage;
    QComboBox* m_pOutputLevel;
    QPushButton* m_pAssociate;
    MessageShower m_ShowMessage;
    Associator m_Associate;
};

}  // namespace marovan
