#include "gui/clicksounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace marovan {

namespace {

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string ClickWave(int peak) {
    // A wooden knock: two damped partials with a sharp attack.
    double wave[kClickSamples];
    double largest = 0;
    for (int i = 0; i < kClickSamples; ++i) {
        const double t = static_cast<double>(i) / kClickRate;
        const double attack = i < 4 ? (i + 1) / 4.0 : 1.0;
        wave[i] = attack * std::exp(-t * 420.0) *
                  (std::sin(2 * M_PI * 1150.0 * t) + 0.55 * std::sin(2 * M_PI * 2730.0 * t + 0.7));
        largest = std::max(largest, std::abs(wave[i]));
    }
    std::string out;
    const uint32_t dataBytes = 2 * kClickSamples;
    out += "RIFF";
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);              // fmt chunk size
    PutLe(out, 1, 2);               // PCM
    PutLe(out, 1, 2);               // mono
    PutLe(out, kClickRate, 4);      // samples a second
    PutLe(out, 2 * kClickRate, 4);  // bytes a second
    PutLe(out, 2, 2);               // bytes a frame
    PutLe(out, 16, 2);              // bits a sample
    out += "data";
    PutLe(out, dataBytes, 4);
    for (const double w : wave) {
        // The largest sample lands exactly on the peak.
        const long sample = std::lround(w / largest * peak);
        PutLe(out, static_cast<uint16_t>(static_cast<int16_t>(sample)), 2);
    }
    return out;
}

}  // namespace marovan
