#pragma once
// The lines start-up writes before the engine is built: the banner, the check of the program and
// data folders, the processor and thread counts.
#include <ctime>
#include <filesystem>
#include <string>

#include "app/makerinfo.h"

namespace marovan {

// "Marovan Ver.3.6.0" with the maker lines, "--- 64bit版 ---", the start time and the program file.
std::string StartBanner(const std::string& version, std::time_t now, const std::filesystem::path& program);

// Writes "■ファイル構成の検査" and the listing of each folder.
void CheckFileLayout(const std::filesystem::path& programDir, const std::filesystem::path& dataDir);
// Writes "■ディレクトリのチェック [dir/*]" and one line per entry, sorted by name: "*" for a folder,
// the name padded to 24 columns of code page 932, the size in bytes. False, with a dark red line,
// when the folder cannot be listed.
bool ListFolder(const std::filesystem::path& dir);

inline constexpr int kMaxThreadSetting = 8;
// THREAD_NUM 0 runs one thread a processor; never more than the processors, nor than 8.
int EffectiveThreadCount(int processors, int setting);
// "CPU数:%d　指定探索スレッド数：%d  実行探索スレッド数：%d".
std::string ThreadLine(int processors, int setting, int effective);

}  // namespace marovan
