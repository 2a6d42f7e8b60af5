/*
 * Builds the new-game dialog over a CNewGameForm it owns. The constructor lays out the two player
 * sides, the start position, the options and the network group from the form's fields. Connect()
 * then routes every control's change signal to Changed(), which copies all controls back into the
 * form. ShowEnabling() then applies the enabled states and titles that the form computes, so
 * whether a control may be used is decided by the form alone. "対局開始" copies once more and passes
 * the form's Check() result to AcceptUnless.
 */
#include "gui/dlgnewgame.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/dialogfont.h"

namespace marovan {

namespace {

// Qt's toStdString encodes as UTF-8, so the Japanese texts reach the form in that encoding.
std::string S(const QString& text) { return text.toStdString(); }

// Items are added in vector order, so a combo index equals the vector index; the player and
// handicap indices stored in the form rely on this.
QComboBox* Combo(const std::vector<std::string>& items, const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    for (const std::string& item : items) combo->addItem(Q(item));
    return combo;
}

QLabel* Label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

}  // namespace

CDlgNewGame::CDlgNewGame(const CGameConditions& current, bool libraryLoaded, bool debug, QWidget* parent)
    : CCheckedDialog(parent), m_Form(current, libraryLoaded, debug) {
    setWindowTitle(QString::fromUtf8("新規対局"));
    setFont(DialogFont());
    auto* left = new QVBoxLayout;
    left->addWidget(BuildSide(0));
    left->addWidget(BuildSide(1));
    left->addWidget(BuildStart());
    left->addWidget(BuildOptions());
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(BuildNetwork(), 0, Qt::AlignTop);

    // The start button's handler is OnOk, which re-reads the controls before checking.
    QWidget* buttons = Buttons("対局開始", [this] { OnOk(); });

    auto* whole = new QVBoxLayout(this);
    whole->addLayout(columns);
    whole->addWidget(buttons);
    // Connecting only after every Build call keeps the setChecked and setCurrentIndex calls made
    // while building from reaching Changed(). Changed() reads every control, and some of them
    // would not exist yet.
    Connect();
    // No change signal has run yet, so this call gives the first view the form's enabling and
    // group titles.
    ShowEnabling();
}

QCheckBox* CDlgNewGame::Check(const char* text, const char* name, bool on) {
    auto* box = new QCheckBox(QString::fromUtf8(text));
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

QLineEdit* CDlgNewGame::Edit(const std::string& text, const char* name) {
    auto* edit = new QLineEdit(Q(text));
    edit->setObjectName(name);
    return edit;
}

// Side 0 is black and side 1 is white, as the object names show; the form's arrays use the same
// indices.
QWidget* CDlgNewGame::BuildSide(int side) {
    CSideControls& c = m_Side[side];
    c.group = new QGroupBox;
    c.group->setObjectName(side == 0 ? "blackGroup" : "whiteGroup");
    c.player = Combo(m_Form.PlayerItems(), side == 0 ? "blackPlayer" : "whitePlayer");
    c.player->setCurrentIndex(m_Form.m_nPlayerIndex[side]);
    c.name = Edit(m_Form.m_Name[side], side == 0 ? "blackName" : "whiteName");
    const std::vector<std::string> forms = CNewGameForm::FormItems();
    c.form = Combo(forms, side == 0 ? "blackForm" : "whiteForm");
    // On a combo that is not editable, setCurrentText only selects an item with that exact text. A
    // stored strategy name missing from FormItems() therefore leaves the first item selected.
    c.form->setCurrentText(Q(m_Form.m_Form[side]));
    auto* grid = new QGridLayout(c.group);
    grid->addWidget(c.player, 0, 0, 1, 2);
    grid->addWidget(Label("名前 :"), 1, 0);
    grid->addWidget(c.name, 1, 1);
    grid->addWidget(Label("戦型 :"), 2, 0);
    grid->addWidget(c.form, 2, 1);
    return c.group;
}

QWidget* CDlgNewGame::BuildStart() {
    auto* group = new QGroupBox(QString::fromUtf8("開始局面"));
    m_pHandicapRadio = new QRadioButton;
    m_pHandicapRadio->setObjectName("handicapRadio");
    m_pHandicap = Combo(CNewGameForm::StartPositionItems(), "handicap");
    m_pCurrentRadio = new QRadioButton(QString::fromUtf8("現在の局面から開始"));
    m_pCurrentRadio->setObjectName("currentRadio");
    // The handicap radio starts checked on every opening, whatever the form held. Changed() later
    // writes the radio state back into m_bHandicapRadio.
    m_pHandicapRadio->setChecked(true);
    m_pSeries = Check("連続対局", "series", m_Form.m_bSeries);
    m_pSeriesCount = Edit(m_Form.m_SeriesCount, "seriesCount");
    m_pSeriesUnit = Label("回");
    m_pFixedStart = Check("固定開始局面 (開発用)", "fixedStart", m_Form.m_bFixedStart);
    // The form decides whether the development-only fixed start is shown at all; when hidden, its
    // state still goes to and from the form.
    m_pFixedStart->setVisible(m_Form.FixedStartVisible());

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_pHandicapRadio, 0, 0);
    grid->addWidget(m_pHandicap, 0, 1, 1, 2);
    grid->addWidget(m_pCurrentRadio, 1, 0, 1, 3);
    grid->addWidget(m_pSeries, 2, 0);
    grid->addWidget(m_pSeriesCount, 2, 1);
    grid->addWidget(m_pSeriesUnit, 2, 2);
    grid->addWidget(m_pFixedStart, 3, 0, 1, 3);
    return group;
}

QWidget* CDlgNewGame::BuildOptions() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    m_pUseBook = Check("定跡ファイルを使用する", "useBook", m_Form.m_bUseBook);
    m_pRandom = Check("思考ルーチンに乱数を加える", "random", m_Form.m_bRandom);
    m_pKifComment = Check("棋譜のコメントに読み筋を入れる", "kifComment", m_Form.m_bKifComment);
    m_pExpectThink = Check("予測読みを行う", "expectThink", m_Form.m_bExpectThink);
    m_pNyuugyoku = Check("入玉宣言勝ちルール", "nyuugyoku", m_Form.m_bNyuugyoku);
    m_pBookSearch = Check("複数の定跡候補の選択に読みを入れる", "bookSearch", m_Form.m_bBookSearch);
    // The book-search box is never shown, yet Changed() still copies its state, so the form's
    // value comes back unchanged.
    m_pBookSearch->setVisible(false);
    m_pSennichite = Check("千日手を選ぶ事がある", "sennichite", m_Form.m_bSennichiteSel);
    for (QCheckBox* c :
         {m_pUseBook, m_pRandom, m_pKifComment, m_pExpectThink, m_pNyuugyoku, m_pBookSearch, m_pSennichite})
        column->addWidget(c);
    return box;
}

QWidget* CDlgNewGame::BuildNetwork() {
    m_pTcpGroup = new QGroupBox(QString::fromUtf8("TCP/IP通信対局"));
    m_pServerMode = new QRadioButton(QString::fromUtf8("サーバーへ接続"));
    m_pServerMode->setObjectName("serverMode");
    m_pDirectMode = new QRadioButton(QString::fromUtf8("1対1接続"));
    m_pDirectMode->setObjectName("directMode");
    (m_Form.m_nTcpMode == 0 ? m_pServerMode : m_pDirectMode)->setChecked(true);
    m_pServerLabel = Label("サーバー :");
    m_pServerPortLabel = Label("ポート :");
    m_pServerPort = Edit(m_Form.m_ServerPort, "serverPort");
    m_pClientLabel = Label("クライアント :");
    m_pAddressLabel = Label("接続先アドレス :");
    m_pAddress = Edit(m_Form.m_ClientAddress, "address");
    m_pClientPortLabel = Label("ポート :");
    m_pClientPort = Edit(m_Form.m_ClientPort, "clientPort");
    m_pUserLabel = Label("ユーザ名 :");
    m_pUser = Edit(m_Form.m_UserName, "user");
    m_pPasswordLabel = Label("パスワード :");
    m_pPassword = Edit(m_Form.m_Password, "password");
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pKeepPassword = Check("パスワードを保存", "keepPassword", m_Form.m_bKeepPassword);
    m_pExtMode = Check("拡張モード", "extMode", m_Form.m_bExtMode);
    m_pGameNameLabel = Label("Game name :");
    m_pGameNameGiven = new QRadioButton(QString::fromUtf8("指定:"));
    m_pGameNameGiven->setObjectName("gameNameGiven");
    m_pGameName = Edit(m_Form.m_GameName, "gameName");
    // The filter makes the game-name edit select the 指定 radio when it gains focus (see
    // eventFilter).
    m_pGameName->installEventFilter(this);
    m_pGameNameList = new QRadioButton(QString::fromUtf8("現在接続中のユーザ一覧から選択"));
    m_pGameNameList->setObjectName("gameNameList");
    (m_Form.m_nGameNameMode == 0 ? m_pGameNameGiven : m_pGameNameList)->setChecked(true);
    m_pNoSideMark = Check("手番を指定しない (＊指定)", "noSideMark", m_Form.m_bNoSideMark);
    m_pChangeSide = Check("連続対局時に手番を入れ替える", "changeSide", m_Form.m_bChangeSide);
    m_pChangeSideNote = Label("(相手が＊指定の場合のみ)");

    // Radios of one group each: the mode, and the game-name choice.
    auto* modes = new QButtonGroup(this);
    // All four radios end up in the same group box. Without these groups, auto-exclusivity would
    // make them one set: checking 指定 would then uncheck the connection mode.
    modes->addButton(m_pServerMode);
    modes->addButton(m_pDirectMode);
    auto* names = new QButtonGroup(this);
    names->addButton(m_pGameNameGiven);
    names->addButton(m_pGameNameList);

    auto* grid = new QGridLayout(m_pTcpGroup);
    // `row` moves on only with the last widget of each row. For example, the two mode radios both
    // use row 0, the server label takes row 1, and the server port label and edit share row 2.
    int row = 0;
    grid->addWidget(m_pServerMode, row, 0, 1, 2);
    grid->addWidget(m_pDirectMode, row++, 2);
    grid->addWidget(m_pServerLabel, row++, 0, 1, 3);
    grid->addWidget(m_pServerPortLabel, row, 1);
    grid->addWidget(m_pServerPort, row++, 2);
    grid->addWidget(m_pClientLabel, row++, 0, 1, 3);
    grid->addWidget(m_pAddressLabel, row, 1);
    grid->addWidget(m_pAddress, row++, 2);
    grid->addWidget(m_pClientPortLabel, row, 1);
    grid->addWidget(m_pClientPort, row++, 2);
    grid->addWidget(m_pUserLabel, row, 1);
    grid->addWidget(m_pUser, row++, 2);
    grid->addWidget(m_pPasswordLabel, row, 1);
    grid->addWidget(m_pPassword, row++, 2);
    grid->addWidget(m_pKeepPassword, row++, 2);
    grid->addWidget(m_pExtMode, row++, 0, 1, 3);
    grid->addWidget(m_pGameNameLabel, row++, 0, 1, 3);
    grid->addWidget(m_pGameNameGiven, row, 1);
    grid->addWidget(m_pGameName, row++, 2);
    grid->addWidget(m_pGameNameList, row++, 1, 1, 2);
    grid->addWidget(m_pNoSideMark, row++, 1, 1, 2);
    grid->addWidget(m_pChangeSide, row++, 1, 1, 2);
    grid->addWidget(m_pChangeSideNote, row++, 1, 1, 2);
    // Column 0 stays nearly empty under the headings, so its minimum width is what indents the
    // sub-rows placed from column 1.
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnMinimumWidth(2, 160);
    return m_pTcpGroup;
}

void CDlgNewGame::Connect() {
    for (const CSideControls& c : m_Side) {
        // Every signal goes to the same Changed(), which ignores the signal's argument and
        // recopies everything.
        connect(c.player, &QComboBox::currentIndexChanged, this, &CDlgNewGame::Changed);
        connect(c.form, &QComboBox::currentIndexChanged, this, &CDlgNewGame::Changed);
        connect(c.name, &QLineEdit::textChanged, this, &CDlgNewGame::Changed);
    }
    connect(m_pHandicap, &QComboBox::currentIndexChanged, this, &CDlgNewGame::Changed);
    // Switching a radio emits toggled twice, once for the one turned off and once for the one
    // turned on. Changed() therefore runs twice, and the second run copies the same state again.
    for (QRadioButton* r :
         {m_pHandicapRadio, m_pCurrentRadio, m_pServerMode, m_pDirectMode, m_pGameNameGiven, m_pGameNameList})
        connect(r, &QRadioButton::toggled, this, &CDlgNewGame::Changed);
    for (QCheckBox* c :
         {m_pSeries, m_pFixedStart, m_pUseBook, m_pRandom, m_pKifComment, m_pExpectThink, m_pNyuugyoku,
          m_pBookSearch, m_pSennichite, m_pKeepPassword, m_pExtMode, m_pNoSideMark, m_pChangeSide})
        connect(c, &QCheckBox::toggled, this, &CDlgNewGame::Changed);
    for (QLineEdit* e :
         {m_pSeriesCount, m_pServerPort, m_pAddress, m_pClientPort, m_pUser, m_pPassword, m_pGameName})
        connect(e, &QLineEdit::textChanged, this, &CDlgNewGame::Changed);
}

// Copying every control instead of the one that changed lets one slot serve all signals, and the
// form never holds a mix of old and new values.
void CDlgNewGame::Changed() {
    CNewGameForm& f = m_Form;
    for (int side = 0; side < 2; ++side) {
        f.m_nPlayerIndex[side] = m_Side[side].player->currentIndex();
        f.m_Name[side] = S(m_Side[side].name->text());
        f.m_Form[side] = S(m_Side[side].form->currentText());
    }
    f.m_bHandicapRadio = m_pHandicapRadio->isChecked();
    f.m_nHandicapIndex = m_pHandicap->currentIndex();
    f.m_bSeries = m_pSeries->isChecked();
    f.m_SeriesCount = S(m_pSeriesCount->text());
    f.m_bFixedStart = m_pFixedStart->isChecked();
    f.m_bUseBook = m_pUseBook->isChecked();
    f.m_bRandom = m_pRandom->isChecked();
    f.m_bKifComment = m_pKifComment->isChecked();
    f.m_bExpectThink = m_pExpectThink->isChecked();
    f.m_bNyuugyoku = m_pNyuugyoku->isChecked();
    f.m_bBookSearch = m_pBookSearch->isChecked();
    f.m_bSennichiteSel = m_pSennichite->isChecked();
    // The direct radio checked gives 1; the server radio checked gives 0. The constructor maps 0
    // back to the server radio, so the value goes round unchanged.
    f.m_nTcpMode = m_pDirectMode->isChecked() ? 1 : 0;
    f.m_ServerPort = S(m_pServerPort->text());
    f.m_ClientAddress = S(m_pAddress->text());
    f.m_ClientPort = S(m_pClientPort->text());
    f.m_UserName = S(m_pUser->text());
    f.m_Password = S(m_pPassword->text());
    f.m_bKeepPassword = m_pKeepPassword->isChecked();
    f.m_bExtMode = m_pExtMode->isChecked();
    // The same scheme applies here: 1 when the user-list radio is checked, 0 otherwise.
    f.m_nGameNameMode = m_pGameNameList->isChecked() ? 1 : 0;
    f.m_GameName = S(m_pGameName->text());
    f.m_bNoSideMark = m_pNoSideMark->isChecked();
    f.m_bChangeSide = m_pChangeSide->isChecked();
    // ShowEnabling only changes enabled states and titles, which emit none of the connected
    // signals, so calling it from Changed() cannot recurse.
    ShowEnabling();
}

void CDlgNewGame::ShowEnabling() {
    const CNewGameEnabling e = m_Form.Enabling();
    for (int side = 0; side < 2; ++side) {
        // The group titles come from the form and so follow the player chosen for each side.
        m_Side[side].group->setTitle(Q(e.m_GroupTitle[side]));
        m_Side[side].form->setEnabled(e.m_bStrategy[side]);
    }
    m_pSeries->setEnabled(e.m_bSeries);
    m_pSeriesCount->setEnabled(e.m_bSeriesCount);
    m_pSeriesUnit->setEnabled(e.m_bSeriesCount);
    m_pFixedStart->setEnabled(e.m_bFixedStart);
    // The element type is spelled out because the braced list mixes QGroupBox and QRadioButton
    // pointers, from which no common type can be deduced. The same holds for the mixed label and
    // edit lists below.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pTcpGroup, m_pServerMode, m_pDirectMode})
        w->setEnabled(e.m_bTcpGroup);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pServerLabel, m_pServerPortLabel, m_pServerPort})
        w->setEnabled(e.m_bServerPort);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pClientLabel, m_pAddressLabel, m_pAddress, m_pClientPortLabel,
                                         m_pClientPort, m_pUserLabel, m_pUser})
        w->setEnabled(e.m_bClient);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pPasswordLabel, m_pPassword, m_pKeepPassword})
        w->setEnabled(e.m_bPassword);
    m_pExtMode->setEnabled(e.m_bExtMode);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pGameNameLabel, m_pGameNameGiven, m_pGameName, m_pGameNameList,
                                         m_pNoSideMark, m_pChangeSide, m_pChangeSideNote})
        w->setEnabled(e.m_bGameName);
}

bool CDlgNewGame::eventFilter(QObject* watched, QEvent* event) {
    // Focusing the game-name edit checks 指定, whose toggled signal then runs Changed(). The event
    // is not consumed here but handed to the base class filter.
    if (watched == m_pGameName && event->type() == QEvent::FocusIn) m_pGameNameGiven->setChecked(true);
    return CCheckedDialog::eventFilter(watched, event);
}

void CDlgNewGame::OnOk() {
    // The controls are copied once more so the check sees exactly what is on screen.
    Changed();
    AcceptUnless(m_Form.Check());
}

}  // namespace marovan
