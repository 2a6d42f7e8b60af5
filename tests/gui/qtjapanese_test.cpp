/*
 * Checks that, after LoadQtJapanese installs its translator, a question box's Yes and No buttons
 * begin with はい and いいえ; the test then removes the translator and restores the default locale it
 * started with.
 */
#include "gui/qtjapanese.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace marovan {
namespace {

// The standard buttons of a question (成りますか？, 投了しますか？) speak Japanese like the rest.
TEST(QtJapanese, StandardButtonsAreJapanese) {
    // Saved so the last line can put back the default locale.
    const QLocale before;
    QTranslator* translator = LoadQtJapanese(*qApp);
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is missing";
    QMessageBox box(QMessageBox::Question, "Marovan", "成りますか？", QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("はい")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("いいえ")))
        << box.button(QMessageBox::No)->text().toStdString();
    // Removed so that later tests see the application without this translator.
    QCoreApplication::removeTranslator(translator);
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace marovan
