#pragma once
// The three piece clicks: mono, 16-bit, 22050 Hz, 177 samples, peaks 8224, 16416 and 32767.
#include <string>

namespace marovan {

inline constexpr int kClickRate = 22050;
inline constexpr int kClickSamples = 177;
inline constexpr int kClickPeaks[3] = {8224, 16416, 32767};  // KOMAOTO_VOLUME 1, 2, 3

// The bytes of a WAVE file holding the click scaled to `peak`.
std::string ClickWave(int peak);

}  // namespace marovan
