#pragma once
// Draws the program's image and sound files into a folder: the board picture, the two piece sheets,
// the three clicks, the toolbar strip and the window icon. The same files come out on every run.
#include <filesystem>
#include <string>

namespace marovan {

// Fonts of the two sheets.
inline constexpr const char* kMinchoFamily = "Noto Serif CJK JP";
inline constexpr const char* kGothicFamily = "Noto Sans CJK JP";

// Needs a QGuiApplication (the offscreen platform is enough). False with `error` set when the folder
// or a file cannot be written, or a font is missing.
bool GenerateData(const std::filesystem::path& dir, std::string& error);

}  // namespace marovan
