#pragma once
// The evaluation as a linear form of its parameters. The evaluation routine runs on one of two
// number types: plain int64_t adds the score up; CLinearValue carries the same integer value and,
// beside it, every term as coefficient x parameter, so a learner sees the score as
// offset + sum c_i theta_i. Both come from the one routine, so the form cannot drift from the score.
//
// The value is exact (every truncation as the add-up makes it); the terms are not truncated. Each
// truncation adds less than 1 to the difference between the two, scaled by what multiplies it later;
// m_fSlack carries that bound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "eval/blend.h"
#include "eval/param.h"

namespace marovan {

// Parameters of the four sets numbered as one: set (0..2 P0..P2, 3 PC) x stride + index in the set.
inline constexpr int32_t kLinearSetStride = 1 << 20;
static_assert(kPositionSetValues < kLinearSetStride);
constexpr int32_t LinearParam(int set, int index) { return set * kLinearSetStride + index; }

struct CLinearTerm {
    int32_t m_nParam;
    double m_fCoef;
};

class CLinearValue {
public:
    int64_t m_nValue = 0;
    std::vector<CLinearTerm> m_Terms;
    double m_fSlack = 0;  // bound on |form - value| from the truncations so far

    CLinearValue() = default;
    CLinearValue(int64_t constant)
        : m_nValue(constant), m_fOffset(static_cast<double>(constant)) {}  // NOLINT

    static CLinearValue Param(int32_t param, int16_t value, double coef = 1.0) {
        CLinearValue v;
        v.m_nValue = int64_t{value} * static_cast<int64_t>(coef);
        v.m_Terms.push_back({param, coef});
        return v;
    }

    // The form at the parameters `theta` (a function of the parameter number).
    template <class F>
    double At(F&& theta) const {
        double sum = static_cast<double>(Offset());
        for (const CLinearTerm& t : m_Terms) sum += t.m_fCoef * theta(t.m_nParam);
        return sum;
    }
    // The constant part: what is not a parameter times a coefficient (T7's 4000, for one).
    double Offset() const { return m_fOffset; }

    // One term a parameter, in parameter order, coefficients of repeated reads added up; terms whose
    // coefficients cancel stay, with 0.
    void Merge() {
        std::stable_sort(m_Terms.begin(), m_Terms.end(),
                         [](const CLinearTerm& a, const CLinearTerm& b) { return a.m_nParam < b.m_nParam; });
        size_t out = 0;
        for (size_t i = 0; i < m_Terms.size(); ++i) {
            if (out > 0 && m_Terms[out - 1].m_nParam == m_Terms[i].m_nParam) {
                m_Terms[out - 1].m_fCoef += m_Terms[i].m_fCoef;
            } else {
                m_Terms[out++] = m_Terms[i];
            }
        }
        m_Terms.resize(out);
    }
    // The coefficient of one parameter (0 when the score does not read it).
    double Coefficient(int32_t param) const {
        double c = 0;
        for (const CLinearTerm& t : m_Terms) c += t.m_nParam == param ? t.m_fCoef : 0;
        return c;
    }

    CLinearValue& operator+=(const CLinearValue& o) {
        m_nValue += o.m_nValue;
        m_fOffset += o.m_fOffset;
        m_fSlack += o.m_fSlack;
        m_Terms.insert(m_Terms.end(), o.m_Terms.begin(), o.m_Terms.end());
        return *this;
    }
    CLinearValue& operator-=(const CLinearValue& o) { return *this += -o; }
    CLinearValue operator-() const {
        CLinearValue v = *this;
        v.Scale(-1);
        v.m_nValue = -m_nValue;
        return v;
    }
    CLinearValue& operator*=(int64_t k) {
        m_nValue *= k;
        Scale(static_cast<double>(k));
        return *this;
    }
    // Integer division truncating toward zero, as the add-up divides.
    CLinearValue& operator/=(int64_t d) {
        m_nValue /= d;
        Scale(1.0 / static_cast<double>(d));
        m_fSlack += 1;
        return *this;
    }
    // A product with a floating factor, truncated toward zero.
    CLinearValue Times(double f) const {
        CLinearValue v = *this;
        v.m_nValue = Trunc(static_cast<double>(m_nValue) * f);
        v.Scale(f);
        v.m_fSlack += 1;
        return v;
    }

    friend CLinearValue operator+(CLinearValue a, const CLinearValue& b) { return a += b; }
    friend CLinearValue operator-(CLinearValue a, const CLinearValue& b) { return a -= b; }
    friend CLinearValue operator*(CLinearValue a, int64_t k) { return a *= k; }
    friend CLinearValue operator*(int64_t k, CLinearValue a) { return a *= k; }
    friend CLinearValue operator/(CLinearValue a, int64_t d) { return a /= d; }

private:
    void Scale(double k) {
        for (CLinearTerm& t : m_Terms) t.m_fCoef *= k;
        m_fOffset *= k;
        m_fSlack *= std::fabs(k);
    }
    double m_fOffset = 0;
};

inline int64_t ValueOf(int64_t v) { return v; }
inline int64_t ValueOf(const CLinearValue& v) { return v.m_nValue; }

// x times a floating factor, truncated toward zero.
inline int64_t TimesTrunc(int64_t x, double f) { return Trunc(static_cast<double>(x) * f); }
inline CLinearValue TimesTrunc(const CLinearValue& x, double f) { return x.Times(f); }

// How the evaluation reads a parameter for each number type: a value of the position set, or a
// phase-set value blended by the weights (w0 P0 + w1 P1 + w2 P2).
template <class V>
struct CParamRead;

template <>
struct CParamRead<int64_t> {
    template <class... I>
    static int64_t Pc(const CShogiParamPosition& pc, param::PositionArray a, I... idx) {
        return pc.Get(a, idx...);
    }
    template <class... I>
    static int64_t Phase(const CBlend& blend, const std::array<CShogiParamPhase, 3>& phases,
                         param::PhaseArray a, I... idx) {
        return blend.Get(phases, a, idx...);
    }
    static int64_t Named(const CBlend& blend, const std::array<CShogiParamPhase, 3>& phases, param::Named n) {
        return blend.Named(phases, n);
    }
};

template <>
struct CParamRead<CLinearValue> {
    template <class... I>
    static CLinearValue Pc(const CShogiParamPosition& pc, param::PositionArray a, I... idx) {
        const int index = ParamIndex(kPositionArrays[a], idx...);
        return CLinearValue::Param(LinearParam(3, index), pc.m_Values[index]);
    }
    template <class... I>
    static CLinearValue Phase(const CBlend& blend, const std::array<CShogiParamPhase, 3>& phases,
                              param::PhaseArray a, I... idx) {
        return Blended(blend, phases, ParamIndex(kPhaseArrays[a], idx...));
    }
    static CLinearValue Named(const CBlend& blend, const std::array<CShogiParamPhase, 3>& phases,
                              param::Named n) {
        return Blended(blend, phases, n);
    }

private:
    static CLinearValue Blended(const CBlend& blend, const std::array<CShogiParamPhase, 3>& phases,
                                int index) {
        CLinearValue v;
        for (int k = 0; k < 3; ++k) {
            if (blend.m_nW[k] != 0)
                v += CLinearValue::Param(LinearParam(k, index), phases[k].m_Values[index], blend.m_nW[k]);
        }
        return v;
    }
};

}  // namespace marovan
