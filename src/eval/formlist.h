#pragma once
// The strategy forms read from "Form.dat": loading, the names and groups they may carry, finding by name.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/form.h"

namespace marovan {

inline constexpr int kFormNameNum = 17;
inline constexpr const char* kFormNames[kFormNameNum] = {
    "PRE矢倉",   "矢倉",   "PRE美濃囲い", "美濃囲い",   "高美濃囲い",    "銀冠",
    "PRE穴熊",   "穴熊",   "PRE船囲い",   "船囲い",     "PRE居飛車穴熊", "居飛車穴熊",
    "PRE左美濃", "左美濃", "左銀冠",      "天守閣美濃", "居角左美濃"};
inline constexpr const char* kCastleGroupNames[kCastleGroupNum] = {"矢倉",   "美濃囲い",   "穴熊",
                                                                   "船囲い", "居飛車穴熊", "左美濃"};
inline constexpr const char* kBigGroupNames[2] = {"居飛車", "振り飛車"};
// The wanted name that lets any form be chosen.
inline constexpr const char* kAnyForm = "全戦型";

// Shows a text the user must see; the desktop opens a message box, the command-line programs print
// it as an error line.
using FormMessageBox = std::function<void(const std::string&)>;
// An error line of the output channel, for programs without a window.
void FormMessageAsErrorLine(const std::string& text);

class CFormList {
public:
    static constexpr int kMaxForms = 20;

    CFormList() { m_Forms.reserve(kMaxForms); }
    CFormList(const CFormList&) = delete;
    CFormList& operator=(const CFormList&) = delete;

    // Reads the file (CP932, or UTF-8 converted to CP932 first) and logs each form. Returns the
    // number of forms; a problem is reported and keeps the forms read before it.
    int Load(const std::filesystem::path& path, const FormMessageBox& box = FormMessageAsErrorLine);
    // The same from bytes already in memory; `pathText` names them in the messages.
    int LoadBytes(std::string_view bytes, const std::string& pathText,
                  const FormMessageBox& box = FormMessageAsErrorLine);

    int Size() const { return static_cast<int>(m_Forms.size()); }
    const CForm& operator[](int i) const { return m_Forms[i]; }
    // The first form of that name, or null.
    const CForm* Find(std::string_view name) const;

private:
    std::vector<CForm> m_Forms;  // never more than kMaxForms, so pointers to forms stay valid
};

}  // namespace marovan
