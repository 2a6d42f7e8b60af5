// The settings dialog driven by QTest: the refusals keep it open with the field focused, the current
// piece image is listed, OK stores, and the association button reports its outcome.
#include "gui/settingdialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/kifassociation.h"
#include "app/settings.h"
#include "gui/qtapp.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Each test gets a dialog over settings in a fresh temporary folder, shown and active, with its
// messages collected instead of shown in boxes.
class SettingDialogTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Only the name matters here: the file makes a second piece image appear in the list.
        test::WriteBytes(m_dir / "Koma_一文字.png", "x");
        m_pSettings = std::make_unique<CSettings>(m_dir);
        // The limits passed here, 2048 and 4, appear in the refusal messages of the cases below.
        m_pDialog = std::make_unique<DlgSetting>(*m_pSettings, m_dir, 2048, 4);
        m_pDialog->SetMessageShower([this](const std::string& text, bool) { m_messages.push_back(text); });
        m_pDialog->show();
        m_pDialog->activateWindow();
        // Key clicks and focus checks need the dialog to be the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pDialog.get()));
    }
    void Type(QLineEdit* edit, const char* text) {
        // Cleared first so that the typed text replaces the field instead of adding to it.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Return presses the dialog's default button, which is OK.
    void PressOk() { QTest::keyClick(m_pDialog.get(), Qt::Key_Return); }

    std::unique_ptr<CSettings> m_pSettings;
    std::unique_ptr<DlgSetting> m_pDialog;
    std::vector<std::string> m_messages;
};

TEST_F(SettingDialogTest, RefusalsKeepTheDialogOpenWithTheFieldFocused) {
    struct Case {
        const char *memory, *threads, *seconds, *message;
        QLineEdit* (DlgSetting::*field)() const;
    } cases[] = {
        {"2048", "1", "10", "搭載メモリ(2048MB)を超えています。", &DlgSetting::MemoryEdit},
        {"40", "5", "10", "実CPU数(4)を超えています。", &DlgSetting::ThreadsEdit},
        {"40", "-1", "10", "0から4までの整数を入力してください。", &DlgSetting::ThreadsEdit},
        {"40", "1", "0", "1から99999までの整数を入力してください。", &DlgSetting::AnswerTimeEdit},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        Type(m_pDialog->MemoryEdit(), c.memory);
        Type(m_pDialog->ThreadsEdit(), c.threads);
        Type(m_pDialog->AnswerTimeEdit(), c.seconds);
        PressOk();
        // Each refusal gives exactly one message, and the dialog stays open.
        EXPECT_EQ(m_messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(m_pDialog->isVisible());
        // The case's member pointer selects which field must hold focus after the refusal.
        EXPECT_TRUE(((*m_pDialog).*c.field)()->hasFocus()) << c.message;
    }
    // Every press was refused, so no settings file was written.
    EXPECT_FALSE(std::filesystem::exists(m_pSettings->IniPath()));
}

TEST_F(SettingDialogTest, CurrentPieceImageIsListedSelectedAndKeptByOk) {
    QComboBox* pieces = m_pDialog->PieceImageCombo();
    // The current setting's image comes first and the planted file second.
    ASSERT_EQ(pieces->count(), 2);
    EXPECT_EQ(pieces->currentText().toStdString(), "駒_１文字");
    EXPECT_EQ(pieces->itemText(1).toStdString(), "Koma_一文字");
    EXPECT_EQ(m_pDialog->VolumeCombo()->currentText().toStdString(), "中");

    Type(m_pDialog->AnswerTimeEdit(), "30");
    PressOk();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_pDialog->result(), QDialog::Accepted);
    // A fresh CSettings reads the folder again, showing that OK wrote the values to disk.
    CSettings reread(m_dir);
    EXPECT_EQ(reread.m_strKomaImgFile, "駒_１文字");
    EXPECT_EQ(reread.m_nAnalysisTime, 30);
}

TEST_F(SettingDialogTest, AssociationButtonReportsSuccessOrFailure) {
    for (const bool works : {true, false}) {
        m_messages.clear();
        // The injected associator fills in an error text only when it fails; the dialog reports
        // either outcome with its fixed message.
        m_pDialog->SetAssociator([works](std::string& error) {
            if (!works) error = "update-mime-database could not run";
            return works;
        });
        QTest::mouseClick(m_pDialog->AssociateButton(), Qt::LeftButton);
        EXPECT_EQ(m_messages, std::vector<std::string>{works ? kAssociationDone : kAssociationFailed});
        // Either way the dialog stays open.
        EXPECT_TRUE(m_pDialog->isVisible());
    }
}

}  // namespace
}  // namespace marovan
