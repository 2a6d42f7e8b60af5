/*
 * Checks that both CJK font families are installed and makes the folder. It then draws and saves
 * the board as JPEG, and the two piece sheets, the toolbar strip and the icon as PNG, and writes
 * the three click WAVE files. Each step stops at its first failure with a message in `error`;
 * files written before that stay in the folder.
 */
#include "gui/datagenerator.h"

#include <QFontDatabase>
#include <QString>
#include <fstream>
#include <system_error>

#include "gui/boardpicture.h"
#include "gui/clicksounds.h"
#include "gui/datafiles.h"
#include "gui/piecesheet.h"
#include "gui/piecesprites.h"
#include "gui/toolbaricons.h"

namespace marovan {

namespace {

QString PathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

bool SaveImage(const QImage& image, const std::filesystem::path& path, const char* format, int quality,
               std::string& error) {
    // QImage::save reports failure only as false, so the message can name just the path.
    if (image.save(PathText(path), format, quality)) return true;
    error = "cannot write " + path.string();
    return false;
}

// The window icon: the gothic king, its magenta made transparent.
QImage AppIcon(const QImage& gothicSheet) { return KeyedSheet(gothicSheet).copy(SpriteCell(8)); }

}  // namespace

bool GenerateData(const std::filesystem::path& dir, std::string& error) {
    // Fonts are checked before the folder or any file is touched, so a missing font leaves nothing
    // written.
    for (const char* family : {kMinchoFamily, kGothicFamily}) {
        if (!QFontDatabase::hasFamily(QString::fromUtf8(family))) {
            error = std::string("font not installed: ") + family + " (Debian package fonts-noto-cjk)";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    // The gothic sheet is drawn once and used both for its own file and as the source of the icon.
    const QImage gothic = DrawPieceSheet(QString::fromUtf8(kGothicFamily));
    const auto sheetPath = [&dir](const char* name) { return dir / (std::string(name) + ".png"); };
    // The || chain stops at the first failed save, leaving `error` as that save set it.
    if (!SaveImage(DrawBoardPicture(), dir / datafile::kBoardImage, "JPG", 92, error) ||
        !SaveImage(DrawPieceSheet(QString::fromUtf8(kMinchoFamily)), sheetPath(datafile::kMinchoPieces),
                   "PNG", -1, error) ||
        !SaveImage(gothic, sheetPath(datafile::kGothicPieces), "PNG", -1, error) ||
        !SaveImage(DrawToolbarStrip(), dir / datafile::kToolbar, "PNG", -1, error) ||
        !SaveImage(AppIcon(gothic), dir / datafile::kAppIcon, "PNG", -1, error)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path path = dir / datafile::kClicks[i];
        const std::string bytes = ClickWave(kClickPeaks[i]);
        std::ofstream out(path, std::ios::binary);
        // A failed write or flush turns the stream false, and either one is reported as a write
        // error for that file.
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace marovan
