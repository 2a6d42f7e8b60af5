/*
 * Loads the board picture and a keyed piece sheet from the data directory, writing an output line
 * for each load that succeeds and an error line for each failure. ReadImage returns a null image
 * for a missing file without a message, and the callers report it.
 */
#include "gui/boardimages.h"

#include <QImageReader>

#include "gui/datafiles.h"
#include "gui/piecesprites.h"
#include "platform/output.h"

namespace marovan {

namespace {

// A file that exists but does not decode gets its own error line, as opposed to a missing one.
QImage ReadImage(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return {};
    QImageReader reader(QString::fromStdString(path.string()));
    QImage image = reader.read();
    if (image.isNull()) OutputError("[ERR] GDI+ Bitmap::FromFile\r\n");
    return image;
}

QImage ReadSheet(const std::filesystem::path& path) {
    QImage sheet = KeyedSheet(ReadImage(path));
    // The success line is written only when the keyed result is non-null, so a failed attempt
    // leaves only the caller's error line.
    if (!sheet.isNull()) Output("駒画像データ読み込み [" + path.string() + "]\r\n");
    return sheet;
}

}  // namespace

CBoardImages CBoardImages::Load(const std::filesystem::path& dataDir, const std::string& sheetName) {
    CBoardImages images;
    const std::filesystem::path boardPath = dataDir / datafile::kBoardImage;
    // A null image stays null through the conversion, so the check below still catches a missing
    // or undecodable board.
    images.m_Board = ReadImage(boardPath).convertToFormat(QImage::Format_RGB32);
    if (images.m_Board.isNull()) {
        OutputError("盤画像データ読み込みに失敗しました\r\n");
    } else {
        Output("盤画像データ読み込み [" + boardPath.string() + "]\r\n");
    }
    images.m_Sheet = ReadSheet(dataDir / (sheetName + ".png"));
    if (images.m_Sheet.isNull()) {
        // The gothic sheet is tried only when the named one failed. The error line is written only
        // when both fail.
        images.m_Sheet = ReadSheet(dataDir / (std::string(datafile::kGothicPieces) + ".png"));
    }
    if (images.m_Sheet.isNull()) OutputError("駒画像データ読み込みに失敗しました\r\n");
    return images;
}

}  // namespace marovan
