#pragma once
// The new-game dialog ("新規対局"): shows CNewGameForm, copies every change into it and sets the
// enabling it computes; "対局開始" closes only when the form accepts the fields.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/newgameform.h"
#include "gui/checkeddialog.h"

namespace marovan {

class CDlgNewGame : public CCheckedDialog {
    Q_OBJECT
public:
    CDlgNewGame(const CGameConditions& current, bool libraryLoaded, bool debug, QWidget* parent = nullptr);

    const CNewGameForm& Form() const { return m_Form; }
    // The conditions of an accepted dialog.
    CGameConditions Values() const { return m_Form.Values(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CSideControls {
        QGroupBox* group;
        QComboBox* player;
        QLineEdit* name;
        QComboBox* form;
    };
    QWidget* BuildSide(int side);
    QWidget* BuildStart();
    QWidget* BuildOptions();
    QWidget* BuildNetwork();
    QCheckBox* Check(const char* text, const char* name, bool on);
    QLineEdit* Edit(const std::string& text, const char* name);
    void Connect();
    // Controls -> form, then the form's enabling -> controls.
    void Changed();
    void ShowEnabling();
    void OnOk();

    CNewGameForm m_Form;
    CSideControls m_Side[2];
    QRadioButton* m_pHandicapRadio;
    QComboBox* m_pHandicap;
    QRadioButton* m_pCurrentRadio;
    QCheckBox* m_pSeries;
    QLineEdit* m_pSeriesCount;
    QLabel* m_pSeriesUnit;
    QCheckBox* m_pFixedStart;
    QCheckBox *m_pUseBook, *m_pRandom, *m_pKifComment, *m_pExpectThink, *m_pNyuugyoku, *m_pBookSearch,
        *m_pSennichite;
    QGroupBox* m_pTcpGroup;
    QRadioButton *m_pServerMode, *m_pDirectMode;
    QLabel *m_pServerLabel, *m_pServerPortLabel, *m_pClientLabel, *m_pAddressLabel, *m_pClientPortLabel,
        *m_pUserLabel, *m_pPasswordLabel, *m_pGameNameLabel, *m_pChangeSideNote;
    QLineEdit *m_pServerPort, *m_pAddress, *m_pClientPort, *m_pUser, *m_pPassword, *m_pGameName;
    QCheckBox *m_pKeepPassword, *m_pExtMode, *m_pNoSideMark, *m_pChangeSide;
    QRadioButton *m_pGameNameGiven, *m_pGameNameList;
};

}  // namespace marovan
