#pragma once
// The rules of the settings dialog (DlgSetting): its five fields, the piece-image list and the checks
// on OK. The Qt dialog only shows the fields and reports what Check refuses.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marovan {

class CSettings;

inline constexpr const char* kKomaotoVolumeNames[4] = {"なし", "小", "中", "大"};
inline constexpr int kMaxPieceImages = 32;
// The output window's levels 0..9, as the settings dialog names them.
inline constexpr const char* kOutputLevelNames[10] = {
    "0 表示しない", "1 回答とエラー", "2", "3", "4", "5 探索の開始と終了", "6", "7", "8", "9 すべて"};

// The names (without folder and ".png") of the files matching "Koma*.png" in dataDir, in any case as
// Windows matched them, sorted, at most 32; the current name is listed too, so that OK keeps it. Logs
// "■駒画像ファイルの列挙" with each file found.
std::vector<std::string> ListPieceImages(const std::filesystem::path& dataDir, const std::string& current);

class CSettingForm {
public:
    enum class Field { kMemory, kThreads, kVolume, kPieceImage, kAnswerTime, kOutputLevel };
    struct CRefusal {
        Field m_Field;          // gets the focus
        std::string m_strText;  // the message box
    };

    // The fields as the settings hold them; the machine's installed memory (MB) and processors.
    CSettingForm(const CSettings& settings, const std::filesystem::path& dataDir, int installedMB,
                 int processors);

    // The edits' texts and the combos' selections.
    std::string m_strMemory;
    std::string m_strThreads;
    std::string m_strAnswerTime;
    int m_nVolume = 2;
    int m_nPieceImage = -1;  // index into PieceImages(), -1 none
    int m_nOutputLevel = 1;  // takes effect at once

    const std::vector<std::string>& PieceImages() const { return m_PieceImages; }

    // The first field OK refuses, or nothing when all five can be stored.
    std::optional<CRefusal> Check() const;
    // Stores the five values and writes them to the settings file; false when Check refuses.
    bool Apply(CSettings& settings) const;

private:
    int m_nInstalledMB;
    int m_nProcessors;
    std::vector<std::string> m_PieceImages;
};

}  // namespace marovan
