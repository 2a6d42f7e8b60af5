#pragma once
// The fuzz targets: each runs one reader of outside input on the bytes it is given. libFuzzer drives
// them in the fuzz build (driver.cc); the test suite replays their seeds and every input that once
// found a fault. A target aborts when the program breaks a promise that the input cannot excuse.
#include <span>
#include <string_view>

namespace marovan::fuzz {

struct FuzzTarget {
    const char* m_pszName;  // also the name of its seed, regression and dictionary files
    void (*m_pRun)(std::string_view bytes);
};

std::span<const FuzzTarget> FuzzTargets();
// nullptr for a name no target has.
const FuzzTarget* FindFuzzTarget(std::string_view name);

// The targets, by what they read.
void FuzzKif(std::string_view bytes);
void FuzzKi2(std::string_view bytes);
void FuzzCsa(std::string_view bytes);
void FuzzSfen(std::string_view bytes);
void FuzzDiagram(std::string_view bytes);
void FuzzCsaPosition(std::string_view bytes);
void FuzzIni(std::string_view bytes);
void FuzzParam(std::string_view bytes);
void FuzzUsi(std::string_view bytes);
void FuzzForm(std::string_view bytes);
void FuzzCsaProtocol(std::string_view bytes);
void FuzzBookFile(std::string_view bytes);
void FuzzBookTree(std::string_view bytes);
void FuzzOpeningDb(std::string_view bytes);
void FuzzMimeapps(std::string_view bytes);
void FuzzProblems(std::string_view bytes);
void FuzzLearnData(std::string_view bytes);
void FuzzSikouAnswer(std::string_view bytes);
void FuzzSerialLine(std::string_view bytes);

// Ends the run when `promise` does not hold, naming it (libFuzzer then keeps the input).
void Require(bool promise, const char* what);

}  // namespace marovan::fuzz
