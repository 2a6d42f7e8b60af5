/*
 * Shows a modal warning or information box, except on the offscreen platform, where it prints
 * "title: text" to standard error so no call waits for an answer.
 */
#include "gui/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace marovan {

bool IsHeadless() { return QGuiApplication::platformName() == QStringLiteral("offscreen"); }

void ShowMessageBox(QWidget* parent, const std::string& title, const std::string& text, bool warning) {
    if (IsHeadless()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    const QString t = QString::fromStdString(title), body = QString::fromStdString(text);
    if (warning) {
        QMessageBox::warning(parent, t, body);
    } else {
        QMessageBox::information(parent, t, body);
    }
}

}  // namespace marovan
