#pragma once
// Who makes Marovan and where it lives: the start banner, the about box and the two web-page
// commands show the same lines.
namespace marovan {

inline constexpr const char* kMakerLine = "Copyright (C) 2026 The Marovan developers";
inline constexpr const char* kHomePageAddress = "https://github.com/marovan/marovan";
inline constexpr const char* kDiaryPageAddress = "https://github.com/marovan/marovan/commits/main";

}  // namespace marovan
