#pragma once
// One QApplication for the whole test program, on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise; the data paths of the source tree and the build.
#include <filesystem>

namespace marovan::test {

inline std::filesystem::path SourceData() { return std::filesystem::path(MAROVAN_SOURCE_DIR) / "data"; }
inline std::filesystem::path BuildData() { return std::filesystem::path(MAROVAN_BINARY_DIR) / "Data"; }

}  // namespace marovan::test
