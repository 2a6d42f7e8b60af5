#pragma once
// Appending coloured text to a rich-text control: always as plain text with a character format, so
// that markup from a peer ("<b>") is shown as it came, never interpreted.
#include <QTextEdit>
#include <string_view>

#include "platform/output.h"

namespace marovan {

// Appends `text` ("\r" dropped) at the end of `control` in `colour`.
void AppendPlainText(QTextEdit& control, std::string_view text, Rgb colour);

}  // namespace marovan
