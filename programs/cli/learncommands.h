#pragma once
// The subcommands of "marovan-cli learn" that live in files of their own.
#include <string>
#include <vector>

namespace marovan::cli {

// learn extract OUT FILE|DIR... [--from PLY]
int LearnExtract(const std::vector<std::string>& args);
// learn fit POSITIONS LABELS OUTDIR [options]
int LearnFit(const std::vector<std::string>& args);

}  // namespace marovan::cli
