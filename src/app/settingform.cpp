/*
 * Backs the settings dialog. The constructor turns the current settings into editable texts and
 * clamped choices and lists the piece images. Check validates the texts in a fixed order and names
 * the first field that fails, with its message. Apply writes the values back only when Check
 * passes, then pushes the output level to the info window and saves the dialog's settings.
 */
#include "app/settingform.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "app/settings.h"
#include "platform/infowindow.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxHashMB = 3000;
constexpr int kMaxAnswerSeconds = 99999;

// A case-insensitive ASCII prefix test; tolower gets unsigned char values, so bytes above 127 are
// not passed as negative numbers.
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && StartsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// A whole decimal number, blanks around it allowed; nothing for anything else.
std::optional<int> ParseInt(const std::string& text) {
    // Only spaces are trimmed, not tabs, and from_chars must consume everything between them, so "
    // 12 " gives 12 while "12a", "+5" or "" give nothing.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(' ');
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string RangeText(int low, int high) {
    return Format("%dから%dまでの整数を入力してください。", low, high);
}

}  // namespace

std::vector<std::string> ListPieceImages(const fs::path& dataDir, const std::string& current) {
    // The pattern is used only in the messages; the listing below filters the folder by hand.
    const std::string pattern = (dataDir / "Koma*.png").string();
    Output("■駒画像ファイルの列挙 [" + pattern + "]\r\n");
    std::vector<std::string> files;
    std::error_code ec;
    fs::directory_iterator it(dataDir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The prefix and ending are checked without regard to case, so "KOMA1.PNG" is listed.
        if (!StartsWithNoCase(file, "koma") || !EndsWithNoCase(file, ".png")) continue;
        std::error_code typeError;
        // An entry whose type cannot be read is not treated as a folder, so it stays listed.
        if (it->is_directory(typeError)) continue;
        files.push_back(file);
    }
    if (ec) OutputError("ディレクトリが開けません [" + pattern + "]\r\n");
    // The files are sorted and then cut to kMaxPieceImages, so the alphabetically later files are
    // dropped.
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxPieceImages) files.resize(kMaxPieceImages);
    std::string text;
    std::vector<std::string> names;
    for (const std::string& file : files) {
        text += "  " + file + "\r\n";
        // Names lose the four characters of ".png".
        names.push_back(file.substr(0, file.size() - 4));
    }
    Output(text);
    // A current image that was not found is put first, so the dialog can still select it; an empty
    // current name adds nothing.
    if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end()) {
        names.insert(names.begin(), current);
    }
    return names;
}

CSettingForm::CSettingForm(const CSettings& settings, const fs::path& dataDir, int installedMB,
                           int processors)
    : m_strMemory(std::to_string(settings.m_nHashSize)),
      m_strThreads(std::to_string(settings.m_nThreadNum)),
      m_strAnswerTime(std::to_string(settings.m_nAnalysisTime)),
      m_nVolume(std::clamp(settings.m_nKomaotoVolume, 0, 3)),
      m_nOutputLevel(std::clamp(settings.m_nOutputLevel, 0, 9)),
      m_nInstalledMB(installedMB),
      m_nProcessors(processors),
      m_PieceImages(ListPieceImages(dataDir, settings.m_strKomaImgFile)) {
    // When the name is not in the list, which can happen only for an empty current name,
    // m_nPieceImage keeps its initial value.
    const auto it = std::find(m_PieceImages.begin(), m_PieceImages.end(), settings.m_strKomaImgFile);
    if (it != m_PieceImages.end()) m_nPieceImage = static_cast<int>(it - m_PieceImages.begin());
}

std::optional<CSettingForm::CRefusal> CSettingForm::Check() const {
    const std::optional<int> memory = ParseInt(m_strMemory);
    // Range checks come before the hardware checks, so a memory of 5000 gets the 0..3000 message
    // even on a small machine.
    if (!memory || *memory < 0 || *memory > kMaxHashMB)
        return CRefusal{Field::kMemory, RangeText(0, kMaxHashMB)};
    const std::optional<int> threads = ParseInt(m_strThreads);
    // Only a negative thread count is refused here; the upper limit against m_nProcessors comes
    // last, after the piece image check.
    if (!threads || *threads < 0) return CRefusal{Field::kThreads, RangeText(0, m_nProcessors)};
    const std::optional<int> seconds = ParseInt(m_strAnswerTime);
    if (!seconds || *seconds < 1 || *seconds > kMaxAnswerSeconds) {
        return CRefusal{Field::kAnswerTime, RangeText(1, kMaxAnswerSeconds)};
    }
    if (m_nPieceImage < 0 || m_nPieceImage >= static_cast<int>(m_PieceImages.size())) {
        return CRefusal{Field::kPieceImage, "駒画像ファイルを選択してください。"};
    }
    // Memory must be strictly below the installed size: with 2048 MB installed, 2048 is refused
    // and 2047 accepted.
    if (*memory >= m_nInstalledMB) {
        return CRefusal{Field::kMemory, Format("搭載メモリ(%dMB)を超えています。", m_nInstalledMB)};
    }
    if (*threads > m_nProcessors) {
        return CRefusal{Field::kThreads, Format("実CPU数(%d)を超えています。", m_nProcessors)};
    }
    return std::nullopt;
}

bool CSettingForm::Apply(CSettings& settings) const {
    // The texts are parsed again after Check has passed, so each dereference below has a value.
    if (Check()) return false;
    settings.m_nHashSize = *ParseInt(m_strMemory);
    settings.m_nThreadNum = *ParseInt(m_strThreads);
    settings.m_nKomaotoVolume = std::clamp(m_nVolume, 0, 3);
    settings.m_strKomaImgFile = m_PieceImages[m_nPieceImage];
    settings.m_nAnalysisTime = *ParseInt(m_strAnswerTime);
    settings.m_nOutputLevel = std::clamp(m_nOutputLevel, 0, 9);
    // The info window's level changes at once, before the settings are saved.
    TheInfoWindow().SetOutputLevel(settings.m_nOutputLevel);
    settings.WriteSettingDialog();
    return true;
}

}  // namespace marovan
