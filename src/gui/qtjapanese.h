#pragma once
// Qt's own texts (the Yes/No and OK/Cancel buttons, the file dialogs) in Japanese, like the rest of
// the program.
class QCoreApplication;
class QTranslator;

namespace marovan {

// Installs Qt's Japanese translations on the application and makes Japanese the default locale; the
// installed translator (owned by the application), or nullptr with an output line when the
// translation files are missing.
QTranslator* LoadQtJapanese(QCoreApplication& app);

}  // namespace marovan
