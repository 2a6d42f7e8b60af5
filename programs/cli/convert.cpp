// marovan-cli convert IN OUT: converts a game record between KIF, KI2 and CSA.
#include <cstdio>
#include <string>

#include "cli/args.h"
#include "cli/command.h"
#include "platform/filebytes.h"
#include "platform/text.h"
#include "records/recordcut.h"
#include "records/recordfile.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli convert IN OUT [--from FORMAT] [--to FORMAT] [--cut N]\n"
    "  FORMAT: kif, kifu, ki2, ki2u, csa (default: from the file name; required for -)\n"
    "  --cut N  keeps at most N moves; a longer game with a winner ends with the loser's\n"
    "           resignation after move N or N-1 (marked 以下省略), one without ends suspended\n"
    "  -  standard input / standard output\n";

// Reads IN, whole, from a file or standard input, and decodes it by the input kind. It parses it
// into a fresh record, optionally cuts it, and writes it in the output format. Refused input gives
// kExitRefused, bad options kExitUsage.
int Convert(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string from, to;
    // -1 means no cut. An explicit value must lie in 0..kRecordCapacity.
    int cut = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cut") {
            // A --cut with no value, or with a value out of range, ends the command with the usage
            // text.
            if (i + 1 >= args.size() || !ReadInt(args[i + 1], 0, kRecordCapacity, cut)) {
                std::fputs(kUsage, stderr);
                return kExitUsage;
            }
            ++i;
        } else if ((args[i] == "--from" || args[i] == "--to") && i + 1 < args.size()) {
            (args[i] == "--from" ? from : to) = args[i + 1];
            ++i;
        } else if (args[i].starts_with("--")) {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        } else {
            // A lone "-" is not caught by the "--" test above, so it counts as a file name.
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string& in = files[0];
    const std::string& out = files[1];
    // An explicit --from or --to always wins. "-" has no name to read a format from, so it needs
    // the option. For example "convert - out.csa" has no input kind and reports "-" with "--from".
    const auto inKind = !from.empty() ? RecordKindFromName(from)
                        : in == "-"   ? std::nullopt
                                      : RecordKindFromPath(in);
    const auto outKind = !to.empty()  ? RecordKindFromName(to)
                         : out == "-" ? std::nullopt
                                      : RecordKindFromPath(out);
    // When both formats are unknown, only the input is named.
    if (!inKind || !outKind) {
        std::fprintf(stderr, "marovan-cli convert: cannot tell the format of %s; use %s\n",
                     !inKind ? in.c_str() : out.c_str(), !inKind ? "--from" : "--to");
        return kExitUsage;
    }

    std::string bytes, text, error;
    // Both paths are bounded by kTextFileLimit. The label for standard input appears in error
    // messages.
    const bool read = in == "-" ? ReadStreamBytes(stdin, "(標準入力)", kTextFileLimit, bytes, &error)
                                : ReadFileBytes(in, kTextFileLimit, bytes, &error);
    if (!read) {
        std::fprintf(stderr, "marovan-cli convert: %s\n", error.c_str());
        return kExitRefused;
    }
    if (!DecodeRecordBytes(bytes, *inKind, text, &error, in == "-" ? "(標準入力)" : in)) {
        std::fprintf(stderr, "marovan-cli convert: %s\n", error.c_str());
        return kExitRefused;
    }
    auto rec = NewGameRecord();
    if (!ReadRecordText(text, inKind->m_nFormat, *rec)) {
        std::fprintf(stderr,
                     "marovan-cli convert: %s: 読み込みに失敗しました。ファイル内容に問題があります。\n",
                     in.c_str());
        return kExitRefused;
    }
    // The cut runs after parsing and before writing, so it applies whatever the input format.
    if (cut >= 0) CutRecord(*rec, cut);

    const std::string written = WriteRecordText(*rec, outKind->m_nFormat);
    if (out == "-") {
        int missing = 0;
        // Only standard output is encoded here, counting characters the encoding lacks. A file
        // gets its encoding from WriteTextFile through m_bUtf8.
        const std::string encoded = EncodeRecordText(written, *outKind, &missing);
        std::fwrite(encoded.data(), 1, encoded.size(), stdout);
        // A failed flush changes only the exit status; no message is printed.
        if (std::fflush(stdout) != 0) return kExitRefused;
        // The warning about replaced characters leaves the exit status at kExitOk.
        if (missing > 0)
            std::fprintf(stderr, "marovan-cli convert: CP932にない文字%d個を「？」に置き換えました\n",
                         missing);
        return kExitOk;
    }
    if (!WriteTextFile(out, written, outKind->m_bUtf8, false, &error)) {
        std::fprintf(stderr, "marovan-cli convert: %s\n", error.c_str());
        return kExitRefused;
    }
    return kExitOk;
}

// Constructed during static initialisation. The anonymous namespace lets every command file use
// the name `reg` without clashing.
CliCommand reg(
    "convert",
    "convert IN OUT [--from F] [--to F] [--cut N]   convert a game record (kif, kifu, ki2, ki2u, csa; - for "
    "stdin/stdout)",
    &Convert);

}  // namespace

}  // namespace marovan::cli
