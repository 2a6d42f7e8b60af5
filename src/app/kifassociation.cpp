/*
 * Registers this program as the current user's opener of *.kif files under the XDG data and config
 * folders. AssociateKif writes three files in order: the desktop entry, the MIME package, and
 * mimeapps.list rewritten from its current text. Each write goes through WriteWhole's
 * temporary-file rename. It then runs the two database refresh programs through the caller's
 * runner. The text builders depend only on their arguments, so they can be checked without
 * touching the disk.
 */
#include "app/kifassociation.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/filebytes.h"
#include "platform/output.h"

namespace marovan {

namespace fs = std::filesystem;

namespace {

// Replaces the file through a temporary one, so that a failed write leaves the old file whole.
bool WriteWhole(const fs::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The temporary sits beside the target, so the rename stays within one folder; trunc
    // overwrites any ".tmp" left from an earlier run.
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the check makes a failed flush show in the stream state, as a failed open
        // or write does.
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot write " + path.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Escapes a desktop-entry string value: backslash, newline, tab and carriage return become
// two-character sequences, and every other byte, UTF-8 included, passes unchanged. Example: a\b
// becomes a\\b.
std::string DesktopStringValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool IsSectionHeader(const std::string& line) { return !line.empty() && line.front() == '['; }

}  // namespace

std::string DesktopExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';  // a lone "%" would start a field code
    }
    quoted += '"';
    return DesktopStringValue(quoted);
}

std::string DesktopEntryText(const fs::path& program, const fs::path& icon) {
    // %f hands the opened file over as one argument; the icon is escaped only as a string value,
    // without Exec quoting.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Marovan\n"
           "Comment=Shogi\n"
           "Comment[ja]=将棋\n"
           "Exec=" +
           DesktopExecArgument(program.string()) +
           " %f\n"
           "Icon=" +
           DesktopStringValue(icon.string()) +
           "\n"
           "MimeType=" +
           std::string(kKifMimeType) +
           ";\n"
           "Categories=Game;BoardGame;\n"
           "Terminal=false\n";
}

std::string MimePackageText() {
    // Globs match without regard to case unless they say otherwise.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(kKifMimeType) +
           "\">\n"
           "    <comment>KIF game record</comment>\n"
           "    <comment xml:lang=\"ja\">Marovan棋譜ファイル</comment>\n"
           "    <glob pattern=\"*.kif\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string WithDefaultApplication(const std::string& mimeapps, const std::string& type,
                                   const std::string& desktopFile) {
    static const std::string kSection = "[Default Applications]";
    const std::string entry = type + "=" + desktopFile;
    std::vector<std::string> lines;
    std::istringstream in(mimeapps);
    for (std::string line; std::getline(in, line);) {
        // Written back with "\n" alone, as the desktop writes it.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }

    // The section is found by exact line match, so a header with trailing spaces counts as
    // missing, and a second section is appended.
    size_t header = 0;
    while (header < lines.size() && lines[header] != kSection) ++header;
    if (header == lines.size()) {
        // A blank line separates the new section from earlier text; empty input yields just the
        // header and the entry.
        if (!lines.empty() && !lines.back().empty()) lines.push_back("");
        lines.push_back(kSection);
        lines.push_back(entry);
    } else {
        size_t insertAt = header + 1;  // after the section's last entry, before blank lines
        bool replaced = false;
        // The scan covers only this section, up to the next line starting with '['. The first line
        // beginning "type=" is replaced and later duplicates are left. Example: the header,
        // "text/plain=a.desktop", "" and "[Added Associations]" give insertAt 2, so the new entry
        // goes before the blank line.
        for (size_t i = header + 1; i < lines.size() && !IsSectionHeader(lines[i]); ++i) {
            if (lines[i].rfind(type + "=", 0) == 0) {
                lines[i] = entry;
                replaced = true;
                break;
            }
            if (!lines[i].empty()) insertAt = i + 1;
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

bool AssociateKif(const fs::path& program, const fs::path& icon, const CXdgFolders& folders,
                  const ProgramRunner& run, std::string& error) {
    const fs::path applications = folders.m_DataHome / "applications";
    const fs::path mime = folders.m_DataHome / "mime";
    const fs::path mimeapps = folders.m_ConfigHome / "mimeapps.list";
    if (!WriteWhole(applications / kDesktopEntryName, DesktopEntryText(program, icon), error)) return false;
    if (!WriteWhole(mime / "packages" / "marovan-kif.xml", MimePackageText(), error)) return false;

    std::string current;
    // A missing mimeapps.list starts from empty text; one that exists but cannot be read stops the
    // run before anything is written over it.
    if (fs::exists(mimeapps) && !ReadFileBytes(mimeapps, kTextFileLimit, current, &error)) return false;
    if (!WriteWhole(mimeapps, WithDefaultApplication(current, kKifMimeType, kDesktopEntryName), error)) {
        return false;
    }
    // These run only after all three files are in place: the MIME database is rebuilt from the
    // package folder's parent, the desktop database from the entry folder.
    const std::vector<std::vector<std::string>> refreshes = {
        {"update-mime-database", mime.string()},
        {"update-desktop-database", applications.string()},
    };
    for (const auto& args : refreshes) {
        const int code = run(args);
        if (code != 0) {
            // Example: exit code 2 reads "update-mime-database failed with exit code 2", and -1
            // from the runner reads "update-mime-database could not run".
            error =
                args[0] + (code < 0 ? " could not run" : " failed with exit code " + std::to_string(code));
            return false;
        }
    }
    return true;
}

}  // namespace marovan
