#pragma once
// The main window's menu bar as data: menus in order, their items with command ids and shortcuts.
#include <span>

namespace marovan {

namespace cmd {
inline constexpr int kOutputWindow = 32773;
inline constexpr int kResume = 32774;
inline constexpr int kStop = 32775;
inline constexpr int kToStart = 32776;
inline constexpr int kBack1 = 32778;
inline constexpr int kForward1 = 32779;
inline constexpr int kToEnd = 32780;
inline constexpr int kBack10 = 32812;
inline constexpr int kForward10 = 32813;
inline constexpr int kRotate = 32790;
inline constexpr int kOpen = 32791;
inline constexpr int kSave = 32792;
inline constexpr int kEvalGraph = 32831;
inline constexpr int kSetting = 32830;
inline constexpr int kCopyPosition = 57634;
inline constexpr int kPaste = 57637;
inline constexpr int kExit = 57665;
inline constexpr int kAbout = 57664;
inline constexpr int kHomePage = 32838;
inline constexpr int kDiaryPage = 32837;
}  // namespace cmd

struct CMenuItem {
    int id;            // 0: a separator
    const char* text;  // with "&" before the access key
    const char* keys;  // shortcuts, "; " between alternatives; "" for none
};

struct CMenu {
    const char* title;
    std::span<const CMenuItem> items;
};

// The nine menus; the eighth ("デバッグ") is left out when DEBUG is off.
std::span<const CMenu> MenuTable();
inline constexpr int kDebugMenuIndex = 7;

}  // namespace marovan
