#pragma once
#include <filesystem>
#include <string>

#include "gui/mainframe.h"

namespace marovan::desktop {

// Draws the shown main window into a PNG, with a Yes/No box over it when `question` is not empty.
bool SaveScreenshot(CMainFrame& frame, const std::filesystem::path& file, const std::string& question,
                    std::string& error);

}  // namespace marovan::desktop
