#pragma once
// The hand-set starting values of the evaluation parameters, from which data/ShogiParam_*.dat are
// generated. Deterministic: the same program writes the same bytes. A learner starts from here and
// overwrites whatever it learns.
#include <filesystem>

#include "eval/param.h"

namespace marovan {

// Fills all four sets (named "P0", "P1", "P2", "PC"); every value not set here is zero.
void MakeDefaultParams(CShogiParamManager& params);
// Makes the defaults and writes ShogiParam_P0.dat .. ShogiParam_PC.dat into `dir`.
bool WriteDefaultParams(const std::filesystem::path& dir);

}  // namespace marovan
