// The dialogs driven as a user drives them: combos, radios, edits and buttons, with the refusals
// recorded instead of shown in a box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/csaprotocol.h"
#include "gui/aboutdlg.h"
#include "gui/dlgchat.h"
#include "gui/dlggamenamesel.h"
#include "gui/dlgmessage.h"
#include "gui/dlgnewgame.h"
#include "gui/dlgtcplogin.h"
#include "gui/dlgtreeview.h"
#include "gui/qtapp.h"
#include "gui/recordingopener.h"

namespace marovan {
namespace {

// A missing child records a test failure, but the null pointer is still handed back to the caller.
template <class T>
T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Goes through QAbstractButton, so one helper clicks push buttons, radio buttons and check boxes
// alike.
void Click(QWidget& parent, const char* name) { Child<QAbstractButton>(parent, name)->click(); }

// The field is cleared first so that it ends up holding exactly `text`. keyClicks then types
// character by character, so the edit's change signals fire as they do for a user. An empty text
// simply leaves the field empty.
void Type(QWidget& parent, const char* name, const char* text) {
    QLineEdit* edit = Child<QLineEdit>(parent, name);
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

bool Enabled(QWidget& parent, const char* name) { return Child<QWidget>(parent, name)->isEnabled(); }

class NewGameDialogTest : public ::testing::Test {
protected:
    // Refusal texts are appended to m_Refusals instead of appearing in a box. The dialog is shown
    // so that isVisible checks mean something.
    void Open(const CGameConditions& c) {
        m_pDialog = std::make_unique<CDlgNewGame>(c, false, false);
        m_pDialog->SetMessageHandler([this](const std::string& text) { m_Refusals.push_back(text); });
        m_pDialog->show();
    }
    void Choose(const char* combo, int index) { Child<QComboBox>(*m_pDialog, combo)->setCurrentIndex(index); }
    // "対局開始": true when the dialog closed.
    bool Ok() {
        m_Refusals.clear();
        Click(*m_pDialog, "ok");
        return m_pDialog->result() == QDialog::Accepted;
    }

    // Supplies a password and a game name, so the TCP checks pass unless a test empties those
    // fields.
    static CGameConditions Conditions() {
        CGameConditions c;
        c.m_TcpPassword = "secret";
        c.m_TcpGameName = "Marovan-600-10";
        return c;
    }

    std::unique_ptr<CDlgNewGame> m_pDialog;
    std::vector<std::string> m_Refusals;
};

// Choosing the same COM entry for both sides must be refused with exactly one message, and the
// dialog stays open. Moving White to kFirstCom + 1 is accepted, and that second entry shows up as
// m_nComPort[1] == 2.
TEST_F(NewGameDialogTest, ComOneTwiceIsRefusedAndComOneAgainstComTwoAccepted) {
    Open(Conditions());
    Choose("blackPlayer", CNewGameForm::kFirstCom);
    Choose("whitePlayer", CNewGameForm::kFirstCom);
    EXPECT_FALSE(Ok());
    EXPECT_EQ(m_Refusals, std::vector<std::string>{"通信で同じものは選べません"});
    EXPECT_TRUE(m_pDialog->isVisible());

    Choose("whitePlayer", CNewGameForm::kFirstCom + 1);
    ASSERT_TRUE(Ok());
    const CGameConditions c = m_pDialog->Values();
    EXPECT_EQ(c.m_nPlayer[0], PlayerKind::Serial);
    EXPECT_EQ(c.m_nComPort[1], 2);
}

// In direct mode only the listening port and the password are active. Server mode swaps which
// fields are active, while the password field stays enabled in both modes. The server checks run
// in a fixed order: address, then user, then password, and each refusal appears only after the
// fields before it are filled.
TEST_F(NewGameDialogTest, TcpIpEnablesTheListenerOrTheLoginFields) {
    Open(Conditions());
    Choose("blackPlayer", CNewGameForm::kTcp);
    Click(*m_pDialog, "directMode");
    EXPECT_TRUE(Enabled(*m_pDialog, "serverPort"));
    EXPECT_FALSE(Enabled(*m_pDialog, "address"));
    EXPECT_FALSE(Enabled(*m_pDialog, "user"));
    EXPECT_TRUE(Enabled(*m_pDialog, "password"));  // the password a connecting player must give
    EXPECT_FALSE(Enabled(*m_pDialog, "extMode"));
    Type(*m_pDialog, "password", "");
    EXPECT_FALSE(Ok());
    EXPECT_EQ(m_Refusals, std::vector<std::string>{"パスワードを入力してください"});

    Click(*m_pDialog, "serverMode");
    EXPECT_FALSE(Enabled(*m_pDialog, "serverPort"));
    EXPECT_TRUE(Enabled(*m_pDialog, "address"));
    EXPECT_TRUE(Enabled(*m_pDialog, "user"));
    EXPECT_TRUE(Enabled(*m_pDialog, "password"));
    EXPECT_TRUE(Enabled(*m_pDialog, "extMode"));
    Type(*m_pDialog, "address", "");
    EXPECT_FALSE(Ok());
    EXPECT_EQ(m_Refusals, std::vector<std::string>{"接続先を入力してください"});
    Type(*m_pDialog, "address", "127.0.0.1");
    Type(*m_pDialog, "user", "");
    EXPECT_FALSE(Ok());
    EXPECT_EQ(m_Refusals, std::vector<std::string>{"ユーザ名を入力してください"});
    Type(*m_pDialog, "user", "me");
    EXPECT_FALSE(Ok());
    EXPECT_EQ(m_Refusals, std::vector<std::string>{"パスワードを入力してください"});
    Type(*m_pDialog, "password", "pw");
    ASSERT_TRUE(Ok());
    EXPECT_EQ(m_pDialog->Values().m_nPlayer[0], PlayerKind::TcpClient);
    EXPECT_EQ(m_pDialog->Values().m_TcpPassword, "pw");
}

// Even with m_nStartIdx set to 6, the dialog opens on the first handicap entry. The White combo
// must offer 40 choices and show the engine entry for level 12.
TEST_F(NewGameDialogTest, AlwaysOpensOnHirateWithTheSidesPlayersAndAMaskedPassword) {
    CGameConditions c = Conditions();
    c.m_nStartIdx = 6;
    c.m_nPlayer[1] = PlayerKind::Engine;
    c.m_nLevel[1] = 12;
    Open(c);
    EXPECT_EQ(Child<QComboBox>(*m_pDialog, "handicap")->currentText(), QString::fromUtf8("平手"));
    EXPECT_TRUE(Child<QRadioButton>(*m_pDialog, "handicapRadio")->isChecked());
    EXPECT_EQ(Child<QComboBox>(*m_pDialog, "whitePlayer")->currentText(), "Marovan Lv12");
    EXPECT_EQ(Child<QLineEdit>(*m_pDialog, "password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QComboBox>(*m_pDialog, "whitePlayer")->count(), 40);

    // A handicap renames the groups; the strategy is an engine's only.
    Choose("handicap", 3);
    EXPECT_EQ(Child<QGroupBox>(*m_pDialog, "blackGroup")->title(), QString::fromUtf8("下手"));
    EXPECT_EQ(Child<QGroupBox>(*m_pDialog, "whiteGroup")->title(), QString::fromUtf8("上手"));
    EXPECT_FALSE(Enabled(*m_pDialog, "blackForm"));
    EXPECT_TRUE(Enabled(*m_pDialog, "whiteForm"));
}

TEST_F(NewGameDialogTest, RefusesPortsSeriesAndGameNamesOutOfForm) {
    Open(Conditions());
    Choose("whitePlayer", CNewGameForm::kTcp);
    // 70000 lies above the port range, so it is refused. A valid port is then typed so that the
    // later checks can be reached.
    Type(*m_pDialog, "clientPort", "70000");
    EXPECT_FALSE(Ok());
    EXPECT_EQ(m_Refusals, std::vector<std::string>{kPortRangeMessage});
    Type(*m_pDialog, "clientPort", "4081");

    Click(*m_pDialog, "series");
    EXPECT_TRUE(Enabled(*m_pDialog, "seriesCount"));
    // A count of 0 is refused. Only the upper bound 999999999 is required to appear in the
    // message, not its exact wording.
    Type(*m_pDialog, "seriesCount", "0");
    EXPECT_FALSE(Ok());
    ASSERT_EQ(m_Refusals.size(), 1u);
    EXPECT_NE(m_Refusals[0].find("999999999"), std::string::npos);
    Type(*m_pDialog, "seriesCount", "4");

    // The FocusIn event is sent directly, without giving the edit real focus, and that alone must
    // switch the radio to gameNameGiven. A bare name is refused with kServerGameNameForm, while
    // "Marovan-600-10" is accepted.
    Child<QCheckBox>(*m_pDialog, "extMode")->setChecked(true);
    Click(*m_pDialog, "gameNameList");
    QFocusEvent focus(QEvent::FocusIn);  // going into the edit chooses "指定:"
    QApplication::sendEvent(Child<QLineEdit>(*m_pDialog, "gameName"), &focus);
    Type(*m_pDialog, "gameName", "Marovan");
    EXPECT_TRUE(Child<QRadioButton>(*m_pDialog, "gameNameGiven")->isChecked());
    EXPECT_FALSE(Ok());
    EXPECT_EQ(m_Refusals, std::vector<std::string>{kServerGameNameForm});
    Type(*m_pDialog, "gameName", "Marovan-600-10");
    ASSERT_TRUE(Ok());
    EXPECT_EQ(m_pDialog->Values().m_nSeriesLength, 4);
    EXPECT_EQ(m_pDialog->Values().m_TcpGameName, "Marovan-600-10");
}

// The first OK is refused for the empty password. Clicking keepPassword toggles the stored flag,
// so Values(c) returns the opposite of c.m_bTcpKeepPasswd, and the extended mode comes back set.
TEST(LoginDialog, ChecksTheFieldsAndMasksThePassword) {
    CGameConditions c;
    c.m_TcpPassword.clear();
    CDlgTCPLogin dialog(c);
    std::vector<std::string> refusals;
    dialog.SetMessageHandler([&](const std::string& text) { refusals.push_back(text); });
    dialog.show();
    EXPECT_EQ(Child<QLineEdit>(dialog, "password")->echoMode(), QLineEdit::Password);
    Click(dialog, "ok");
    EXPECT_EQ(refusals, std::vector<std::string>{"パスワードを入力してください"});
    Type(dialog, "password", "pw");
    Click(dialog, "keepPassword");
    Click(dialog, "ok");
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CGameConditions values = dialog.Values(c);
    EXPECT_EQ(values.m_TcpPassword, "pw");
    EXPECT_EQ(values.m_bTcpKeepPasswd, !c.m_bTcpKeepPasswd);
    EXPECT_TRUE(values.m_bTcpExtMode);
}

TEST(GameNameDialog, DoubleClickChoosesTheLine) {
    // Two WHO lines are listed. A click then a double click on the centre of the second row must
    // accept the dialog, and Chosen reports the zero-based row 1.
    CDlgGameNameSel dialog({"##[WHO] a x1 game_waiting A-600-10 +", "##[WHO] b x1 game_waiting B-60-0 *"});
    dialog.show();
    QListWidget* list = dialog.List();
    QListWidgetItem* second = list->item(1);
    const QPoint at = list->visualItemRect(second).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Chosen(), 1);
}

class ChatDialogTest : public ::testing::Test {
protected:
    // The first callback tells the dialog whether it is connected by reading m_bUp. The second
    // receives each line sent and always reports success, so m_Sent holds every line in order.
    CDlgChat m_Chat{[this] { return m_bUp; },
                    [this](const std::string& line) {
                        m_Sent.push_back(line);
                        return true;
                    }};
    bool m_bUp = true;
    std::vector<std::string> m_Sent;
};

TEST_F(ChatDialogTest, SendsPercentTextsRawAndChatAsChatLines) {
    m_Chat.show();
    EXPECT_FALSE(m_Chat.Edit()->isEnabled());  // no user name yet
    m_Chat.SetUserName("me");
    EXPECT_TRUE(m_Chat.Edit()->isEnabled());
    EXPECT_FALSE(Enabled(m_Chat, "send"));  // empty edit
    // Text beginning with "%%" is sent unchanged and the edit is emptied. Text set directly and
    // sent with Return gets the "%%CHAT " prefix. The "list" button sends "%%LIST".
    QTest::keyClicks(m_Chat.Edit(), "%%WHO");
    Click(m_Chat, "send");
    EXPECT_TRUE(m_Chat.Edit()->text().isEmpty());
    m_Chat.Edit()->setText(QString::fromUtf8("よろしく"));  // typed through an input method
    QTest::keyClick(m_Chat.Edit(), Qt::Key_Return);
    Click(m_Chat, "list");
    EXPECT_EQ(m_Sent, (std::vector<std::string>{"%%WHO", "%%CHAT よろしく", "%%LIST"}));
}

TEST_F(ChatDialogTest, PeerMarkupIsShownLiterally) {
    // The appended line carries HTML-like markup and a CRLF ending. It must appear as literal text
    // after the notice already in the control, with no carriage return and with "bold" not
    // rendered in bold.
    m_Chat.Append({"[you] <b>bold</b> <img src=x>\r\n", colour::kBlack});
    const QString plain = m_Chat.Control()->toPlainText();
    EXPECT_TRUE(
        plain.startsWith(QString::fromUtf8("TCP通信（拡張モード）でサーバへ接続中のみ使用できます。")));
    EXPECT_TRUE(plain.contains("<b>bold</b> <img src=x>"));
    EXPECT_FALSE(plain.contains("\r"));
    QTextCursor cursor = m_Chat.Control()->document()->find("bold");
    ASSERT_FALSE(cursor.isNull());
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST(MessageDialog, ShowsItsTextAndGoesAwayOnOk) {
    // The QPointer becomes null once the box is deleted. OK only schedules that deletion, and
    // flushing the DeferredDelete events carries it out.
    QPointer<CDlgMessage> box = new CDlgMessage("まで77手で先手の勝ち", nullptr);
    box->show();
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->Text()->text(), QString::fromUtf8("まで77手で先手の勝ち"));
    Click(*box, "ok");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(TreeViewWindow, RightClickPostsThePathRootFirstAndRefusesDeeperThanSixtyFour) {
    DlgTreeView tree;
    std::vector<std::vector<std::string>> posted;
    tree.SetPathHandler([&](const std::vector<std::string>& path) { posted.push_back(path); });
    tree.show();
    // With an indentation of 4, the item 65 levels deep still lies inside the viewport, where the
    // synthetic right click can reach it.
    tree.Tree()->setIndentation(4);  // the deepest item stays on the screen
    auto* root = new QTreeWidgetItem(tree.Tree(), QStringList{"+7776FU [1]"});
    auto* child = new QTreeWidgetItem(root, QStringList{"-3334FU [2] ★"});
    root->setExpanded(true);
    QWidget* viewport = tree.Tree()->viewport();
    auto rightClick = [&](QTreeWidgetItem* item) {
        const QPoint at = tree.Tree()->visualItemRect(item).center();
        // The context-menu event goes straight to the viewport, and processEvents then runs any
        // work the handler posted.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        QCoreApplication::processEvents();
    };
    rightClick(child);
    ASSERT_EQ(posted.size(), 1u);
    // The path is posted root first, and the bracketed numbers and the star after each move are
    // dropped.
    EXPECT_EQ(posted[0], (std::vector<std::string>{"+7776FU", "-3334FU"}));

    QTreeWidgetItem* deep = child;
    // Adds 63 items below the child for n = 2..64, so the deepest item sits at depth 65. A right
    // click there posts nothing, while "start" posts an empty path.
    for (int n = 2; n < 65; ++n) deep = new QTreeWidgetItem(deep, QStringList{"+5958OU"});
    tree.Tree()->expandAll();
    tree.Tree()->scrollToItem(deep);
    rightClick(deep);
    EXPECT_EQ(posted.size(), 1u);
    Click(tree, "start");
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(posted[1].empty());
}

// The two ways of filling the tree from the tables: at the end of each search the root's moves
// ("探索中に更新"), or the root at once and the moves below an item when it is expanded ("ハッシュから更新").
TEST(TreeViewWindow, FillsFromTheTablesAfterASearchOrWhenAnItemIsExpanded) {
    DlgTreeView tree;
    std::vector<std::vector<std::string>> asked;
    bool thinking = false;
    // An empty path stands for the root, which yields two moves with only the first flagged. Any
    // other path yields one move. `thinking` is the second callback, which the window polls to
    // tell whether a search runs.
    tree.SetItemSource(
        [&](const std::vector<std::string>& path) {
            asked.push_back(path);
            if (path.empty())
                return std::vector<CTreeItem>{{"+7776FU [1, 2, 3][10, 4, 0, D:4]", true},
                                              {"+2726FU [1, 5, 3]", false}};
            return std::vector<CTreeItem>{{"-3334FU [2, 7, 3] ★", false}};
        },
        [&] { return thinking; });
    tree.show();
    // Waits in 100 slices of kWatchMs / 5, up to 20 watch periods in all, and returns whether
    // `done` finally holds.
    auto pumpUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(DlgTreeView::kWatchMs / 5);
        return done();
    };
    QTreeWidget* t = tree.Tree();

    thinking = true;
    QTest::qWait(DlgTreeView::kWatchMs * 2);
    EXPECT_EQ(t->topLevelItemCount(), 0);  // nothing while the search runs
    thinking = false;
    ASSERT_TRUE(pumpUntil([&] { return t->topLevelItemCount() == 2; }));
    EXPECT_EQ(t->topLevelItem(0)->childCount(), 0);  // nothing to expand in this mode
    const size_t asks = asked.size();

    // Switching to the hash mode asks for the root once. A flagged item gets a single placeholder
    // child "D", and the unflagged one gets none.
    Click(tree, "fromHash");
    ASSERT_EQ(t->topLevelItemCount(), 2);
    EXPECT_EQ(asked.size(), asks + 1);
    QTreeWidgetItem* first = t->topLevelItem(0);
    ASSERT_EQ(first->childCount(), 1);
    EXPECT_EQ(first->child(0)->text(0), "D");
    EXPECT_EQ(t->topLevelItem(1)->childCount(), 0);  // the tables know nothing after it
    first->setExpanded(true);
    // Expanding replaces the placeholder with the real moves, asked for with the path {"+7776FU"}.
    ASSERT_TRUE(pumpUntil([&] { return first->childCount() == 1 && first->child(0)->text(0) != "D"; }));
    EXPECT_EQ(first->child(0)->text(0).toStdString(), "-3334FU [2, 7, 3] ★");
    EXPECT_EQ(asked.back(), (std::vector<std::string>{"+7776FU"}));

    // A search ending in this mode leaves the tree as the user opened it.
    thinking = true;
    QTest::qWait(DlgTreeView::kWatchMs * 2);
    thinking = false;
    QTest::qWait(DlgTreeView::kWatchMs * 2);
    // After the search ends, the expanded item keeps its one child and stays the same object, so
    // nothing was rebuilt.
    EXPECT_EQ(first->childCount(), 1);
    EXPECT_EQ(t->topLevelItem(0), first);
}

TEST(AboutDialog, GoOpensTheHomePageThroughTheOpener) {
    test::CRecordingOpener opener;
    CAboutDlg about(opener);
    about.show();
    EXPECT_EQ(Child<QLabel>(about, "version")->text(), "Marovan Ver 3.6.0");
    EXPECT_EQ(Child<QLabel>(about, "homePage")->text(), kHomePageAddress);
    Click(about, "go");
    // The click is captured by the recording opener as a request for WebPage::Home.
    EXPECT_EQ(opener.m_Pages, std::vector<WebPage>{WebPage::Home});
    EXPECT_STREQ(WebPageAddress(WebPage::Diary), kDiaryPageAddress);
}

}  // namespace
}  // namespace marovan
