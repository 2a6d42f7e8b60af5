#pragma once
// The board picture and the piece sheet as the board window draws them.
#include <QImage>
#include <filesystem>
#include <string>

namespace marovan {

struct CBoardImages {
    QImage m_Board;  // null when it could not be loaded: its areas stay in the board colour
    QImage m_Sheet;  // keyed (magenta transparent); null when no sheet could be loaded

    // Loads dataDir/"board.jpg" and dataDir/(sheetName + ".png"), falling back to the gothic sheet, with
    // the output lines of each attempt.
    static CBoardImages Load(const std::filesystem::path& dataDir, const std::string& sheetName);
};

}  // namespace marovan
