/*
 * Appends UTF-8 text in one colour to the end of a QTextEdit through a cursor and a character
 * format.
 */
#include "gui/richtext.h"

#include <QTextCursor>

namespace marovan {

void AppendPlainText(QTextEdit& control, std::string_view text, Rgb colour) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Dropping "\r" turns "\r\n" line ends into single breaks.
    s.remove(QChar('\r'));
    QTextCharFormat format;
    format.setForeground(QColor(colour.r, colour.g, colour.b));
    // A separate cursor leaves the user's cursor and selection untouched.
    QTextCursor cursor(control.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(s, format);
}

}  // namespace marovan
