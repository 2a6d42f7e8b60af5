/*
 * Turns the argument list into COptions in one left-to-right pass. An option that takes a value
 * consumes the next argument. --moves takes every following argument up to the next one starting
 * with "--". A single bare argument is the record file. After the pass, board options given
 * without --screenshot are refused.
 */
#include "marovan/options.h"

namespace marovan::desktop {

const char* Usage() {
    return "usage: marovan [--data DIR] [--quit-after-start] [RECORD_FILE]\n"
           "       marovan --generate-data DIR\n"
           "       marovan --screenshot FILE [--sfen SFEN] [--moves M ...] [--flip] [--question TEXT]\n";
}

bool ParseOptions(const std::vector<std::string>& args, COptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fails when the option is the last argument, e.g. a lone "--data" gives "--data needs a
        // value". Otherwise it advances i past the value, so a value such as "--flip" is taken as
        // text and not as an option.
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--data") {
            if (!value(options.m_strDataDir)) return false;
        } else if (a == "--generate-data") {
            // The mode is set before the value is read, and a later mode option replaces an
            // earlier one: "--screenshot a.png --generate-data d" ends in data generation with
            // target d.
            options.m_Mode = COptions::Mode::kGenerateData;
            if (!value(options.m_strTarget)) return false;
        } else if (a == "--screenshot") {
            options.m_Mode = COptions::Mode::kScreenshot;
            if (!value(options.m_strTarget)) return false;
        } else if (a == "--sfen") {
            if (!value(options.m_strSfen)) return false;
        } else if (a == "--question") {
            if (!value(options.m_strQuestion)) return false;
        } else if (a == "--quit-after-start") {
            options.m_bQuitAfterStart = true;
        } else if (a == "--flip") {
            options.m_bFlip = true;
        } else if (a == "--moves") {
            // A --moves with no moves after it is accepted and adds nothing.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
                options.m_moves.push_back(args[++i]);
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return false;
        } else if (options.m_strRecordFile.empty()) {
            options.m_strRecordFile = a;
        } else {
            error = "more than one record file: " + a;
            return false;
        }
    }
    const bool boardOptions = !options.m_strSfen.empty() || !options.m_moves.empty() || options.m_bFlip ||
                              !options.m_strQuestion.empty();
    if (boardOptions && options.m_Mode != COptions::Mode::kScreenshot) {
        error = "--sfen, --moves, --flip and --question go with --screenshot";
        return false;
    }
    return true;
}

}  // namespace marovan::desktop
