/*
 * Loads one click sound per volume level from the data folder, skipping absent files and every
 * level when no audio output exists; Play then picks the sound for the level.
 */
#include "gui/komaoto.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

#include "gui/datafiles.h"

namespace marovan {

CKomaoto::CKomaoto(const std::filesystem::path& dataDir) {
    if (QMediaDevices::audioOutputs().isEmpty()) return;
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path file = dataDir / datafile::kClicks[i];
        if (!std::filesystem::exists(file)) continue;
        m_pClicks[i] = std::make_unique<QSoundEffect>();
        m_pClicks[i]->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }
}

void CKomaoto::Play(int volume) {
    // Level n plays slot n-1, so 0, out-of-range levels and levels without a loaded sound play
    // nothing.
    if (volume < 1 || volume > 3 || !m_pClicks[volume - 1]) return;
    m_pClicks[volume - 1]->play();
}

}  // namespace marovan
