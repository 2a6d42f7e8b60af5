#pragma once
// Opening KIF records with this program, for the current user only, the way the Linux desktop keeps
// it: a desktop entry "marovan.desktop", a MIME type application/x-kif for "*.kif" in any case, and
// that entry as the type's default application.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/userfolders.h"

namespace marovan {

inline constexpr const char* kKifMimeType = "application/x-kif";
inline constexpr const char* kDesktopEntryName = "marovan.desktop";
inline constexpr const char* kAssociationDone = "KIF拡張子の関連付けが正常に終了しました。";
inline constexpr const char* kAssociationFailed = "KIF拡張子の関連付けに失敗しました。";

// One argument of an Exec line: quoted, with the characters the quoting reserves escaped and "%"
// doubled, then escaped as a string value of a desktop entry.
std::string DesktopExecArgument(const std::string& argument);
std::string DesktopEntryText(const std::filesystem::path& program, const std::filesystem::path& icon);
std::string MimePackageText();
// The mimeapps.list text with `type`'s default set to `desktopFile`; other lines are kept.
std::string WithDefaultApplication(const std::string& mimeapps, const std::string& type,
                                   const std::string& desktopFile);

// Runs a program with an argument list; its exit code, -1 when it could not run.
using ProgramRunner = std::function<int(const std::vector<std::string>& args)>;

// Writes the entry, the MIME package and the default, then refreshes the two desktop databases. The
// first step that fails stops it: false with `error` naming the step.
bool AssociateKif(const std::filesystem::path& program, const std::filesystem::path& icon,
                  const CXdgFolders& folders, const ProgramRunner& run, std::string& error);

}  // namespace marovan
