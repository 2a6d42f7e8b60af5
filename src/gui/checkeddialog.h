#pragma once
// A dialog whose OK button is checked by its form: a refusal is shown in a message box and the dialog
// stays open. Tests replace the box by a handler that records the text.
#include <QDialog>
#include <functional>
#include <string>

namespace marovan {

QString Q(const std::string& utf8);

class CCheckedDialog : public QDialog {
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const std::string& text)>;
    explicit CCheckedDialog(QWidget* parent);
    void SetMessageHandler(MessageHandler handler) { m_Message = std::move(handler); }

protected:
    // The OK button (named "ok", default) with `okText`, and "キャンセル" (named "cancel").
    QWidget* Buttons(const char* okText, std::function<void()> onOk);
    // Accepts when `refusal` is empty; otherwise shows it.
    void AcceptUnless(const std::string& refusal);

private:
    MessageHandler m_Message;
};

}  // namespace marovan
