/*
 * Formats and writes the start-up log: the banner text, a sorted listing of the program and data
 * folders, and the thread count the search will use. EffectiveThreadCount supplies the number that
 * ThreadLine prints; ThreadLine only formats the three values it is given.
 */
#include "app/startuplog.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "app/marovandoc.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace marovan {

namespace fs = std::filesystem;

std::string StartBanner(const std::string& version, std::time_t now, const fs::path& program) {
    std::string text =
        Format("Marovan Ver.%s\r\n%s\r\n%s\r\n\r\n", version.c_str(), kMakerLine, kHomePageAddress);
    text += "--- 64bit版 ---\r\n";
    text += "起動日時 : " + RecordDate(now) + "\r\n";
    text += "実行ファイル名 [" + program.string() + "]\r\n";
    return text;
}

void CheckFileLayout(const fs::path& programDir, const fs::path& dataDir) {
    Output("■ファイル構成の検査 -------------------- \r\n");
    ListFolder(programDir);
    ListFolder(dataDir);
}

bool ListFolder(const fs::path& dir) {
    // Used only in the log lines; the listing itself iterates over dir.
    const std::string pattern = (dir / "*").string();
    struct Entry {
        std::string name;
        bool folder;
        uintmax_t size;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        // An error on one entry gives that entry size 0 and the listing goes on; only an error in
        // the iteration abandons the listing.
        const bool folder = it->is_directory(statError);
        const uintmax_t size = folder ? 0 : it->file_size(statError);
        entries.push_back({it->path().filename().string(), folder, statError ? 0 : size});
    }
    if (ec) {
        OutputError("ディレクトリが開けません [" + pattern + "]\r\n");
        return false;
    }
    // Uses std::string comparison, so "B" lists before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::string text = "■ディレクトリのチェック [" + pattern + "]\r\n";
    for (const Entry& e : entries) {
        text += Format("%s %s %ju\r\n", e.folder ? "*" : " ", PadToWidth(e.name, 24).c_str(), e.size);
    }
    Output(text);
    return true;
}

int EffectiveThreadCount(int processors, int setting) {
    // 4 processors with setting 0 gives 4, and with setting 6 also gives 4; 16 processors with
    // setting 0 give 8; 0 processors give 1.
    const int wanted = setting <= 0 ? processors : std::min(processors, setting);
    return std::clamp(wanted, 1, kMaxThreadSetting);
}

std::string ThreadLine(int processors, int setting, int effective) {
    return Format("CPU数:%d　指定探索スレッド数：%d  実行探索スレッド数：%d\r\n", processors, setting,
                  effective);
}

}  // namespace marovan
