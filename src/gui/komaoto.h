#pragma once
// The piece click after a move, by KOMAOTO_VOLUME: 0 none, 1 soft, 2 medium, 3 loud. Silent where
// there is no audio device or the sound files are missing.
#include <QSoundEffect>
#include <filesystem>
#include <memory>

namespace marovan {

class IKomaoto {
public:
    virtual ~IKomaoto() = default;
    virtual void Play(int volume) = 0;
};

class CKomaoto : public IKomaoto {
public:
    explicit CKomaoto(const std::filesystem::path& dataDir);
    void Play(int volume) override;

private:
    std::unique_ptr<QSoundEffect> m_pClicks[3];
};

}  // namespace marovan
