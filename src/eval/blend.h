#pragma once
// The three-phase blend of the evaluation parameters. Every parameter exists once per phase set
// (P0 opening, P1 middle game, P2 endgame); progress decides how much of each one counts.
#include <algorithm>
#include <cstdint>

#include "eval/param.h"

namespace marovan {

struct CBlend {
    int m_nM = 0;               // progress, capped at 180
    int m_nW[3] = {128, 0, 0};  // weights of P0, P1, P2; they add up to about 128

    static CBlend FromProgress(int progress) {
        CBlend b;
        const int m = std::clamp(progress, 0, 180);
        b.m_nM = m;
        if (m < 90) {
            b.m_nW[0] = static_cast<int>((90 - m) * 128 / 90.0 + 0.5);
            b.m_nW[1] = static_cast<int>(m * 128 / 90.0 + 0.5);
            b.m_nW[2] = 0;
        } else {
            b.m_nW[0] = 0;
            b.m_nW[1] = static_cast<int>((180 - m) * 128 / 90.0 + 0.5);
            b.m_nW[2] = static_cast<int>((m - 90) * 128 / 90.0 + 0.5);
        }
        return b;
    }

    // About 128 times the stage-appropriate value of one value of the phase sets. Wide: a 16-bit
    // parameter times a weight, times a feature count, passes 32 bits easily.
    int64_t At(const std::array<CShogiParamPhase, 3>& phases, int index) const {
        return int64_t{m_nW[0]} * phases[0].m_Values[index] + int64_t{m_nW[1]} * phases[1].m_Values[index] +
               int64_t{m_nW[2]} * phases[2].m_Values[index];
    }
    int64_t Named(const std::array<CShogiParamPhase, 3>& phases, param::Named n) const {
        return At(phases, n);
    }
    template <class... I>
    int64_t Get(const std::array<CShogiParamPhase, 3>& phases, param::PhaseArray a, I... idx) const {
        return At(phases, ParamIndex(kPhaseArrays[a], idx...));
    }

    // Progress-dependent factors, in floating point; a product with one is truncated afterwards.
    double Opening() const { return 1.2 - m_nM / 900.0; }    // 1.2 .. 1.0
    double Fading() const { return 1.0 - m_nM / 900.0; }     // 1.0 .. 0.8
    double Rising900() const { return m_nM / 900.0 + 0.8; }  // 0.8 .. 1.0
    double Rising450() const { return m_nM / 450.0 + 0.8; }  // 0.8 .. 1.2
    double Rising225() const { return m_nM / 225.0 + 0.8; }  // 0.8 .. 1.6
};

// Truncates a floating product toward zero, the way every factor term is rounded.
inline int64_t Trunc(double v) { return static_cast<int64_t>(v); }

}  // namespace marovan
