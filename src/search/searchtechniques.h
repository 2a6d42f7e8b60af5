#pragma once
// Search techniques on trial. Each is switched on by its own flag and becomes part of the default
// once a self-play match at equal time shows that it wins (bench/search/HISTORY.tsv); until then the
// search is the one the levels were made for.
#include <cstdint>

namespace marovan {

enum SearchTechnique : uint32_t {
    kTechQuiescence = 1u << 0,      // captures played out at the horizon
    kTechKeepTable = 1u << 1,       // table cells of earlier iterations and searches serve cut-offs
    kTechAspiration = 1u << 2,      // iterations open with a window round the last score
    kTechTreeRepetition = 1u << 3,  // repetitions inside the tree are scored
    kTechShallowPruning = 1u << 4,  // futility, razoring, late-move and exchange pruning near the leaves
};

// The techniques on by default.
inline constexpr uint32_t kDefaultTechniques = 0;

struct CSearchTechniqueName {
    SearchTechnique m_eTechnique;
    const char* m_pName;  // the USI option that switches it
};
inline constexpr CSearchTechniqueName kSearchTechniqueNames[] = {
    {kTechQuiescence, "Quiescence"},         {kTechKeepTable, "KeepTable"},
    {kTechAspiration, "Aspiration"},         {kTechTreeRepetition, "TreeRepetition"},
    {kTechShallowPruning, "ShallowPruning"},
};

}  // namespace marovan
