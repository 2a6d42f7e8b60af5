/*
 * Draws the main frame into a PNG. It resizes the frame to its nominal size, lets pending events
 * run so the layout and painting catch up, then grabs the frame. When a question is given, it
 * shows a Yes/No box over the frame, grabs it separately, and paints it centred over the shot with
 * a dark grey outline. Only a failed save sets the error.
 */
#include "marovan/screenshot.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

namespace marovan::desktop {

bool SaveScreenshot(CMainFrame& frame, const std::filesystem::path& file, const std::string& question,
                    std::string& error) {
    // Whatever the (virtual) screen, the picture shows the window at its own size.
    frame.resize(frame.NominalSize());
    QApplication::processEvents();
    QPixmap shot = frame.grab();
    if (!question.empty()) {
        QMessageBox box(QMessageBox::Question, QString::fromStdString(MainTitle()),
                        QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No, &frame);
        box.show();
        QApplication::processEvents();
        const QPixmap boxShot = box.grab();
        QPainter p(&shot);
        // Centring example: a shot 1032 wide and a box 300 wide put the box at x 366.
        p.drawPixmap((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2, boxShot);
        p.setPen(Qt::darkGray);
        // Starting one pixel up and left and adding one to the size puts the one-pixel outline
        // just outside the box's pixels.
        p.drawRect((shot.width() - boxShot.width()) / 2 - 1, (shot.height() - boxShot.height()) / 2 - 1,
                   boxShot.width() + 1, boxShot.height() + 1);
    }
    if (!shot.save(QString::fromStdString(file.string()), "PNG")) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace marovan::desktop
