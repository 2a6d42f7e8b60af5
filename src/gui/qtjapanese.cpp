/*
 * Makes Japanese the default locale and installs Qt's own Japanese translations, looked up in Qt's
 * translations path, on the application.
 */
#include "gui/qtjapanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/output.h"

namespace marovan {

QTranslator* LoadQtJapanese(QCoreApplication& app) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The default locale is set even when the translation files are missing.
    QLocale::setDefault(japanese);
    // The application is the parent and owner; after a failed load the translator is deleted here
    // at once.
    auto* translator = new QTranslator(&app);
    if (!translator->load(japanese, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        OutputError("Qtの日本語訳が見つかりません (qt6-translations-l10n)\r\n");
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace marovan
