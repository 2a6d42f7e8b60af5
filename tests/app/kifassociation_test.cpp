// Opening KIF records with the program: the Exec quoting, the default in mimeapps.list, and the whole
// association in a private XDG folder with the desktop's own tools.
#include "app/kifassociation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/process.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

// An Exec value split the way the Desktop Entry rules say a launcher splits it: string escapes
// first, then double quotes with their four backslash escapes, then "%%".
std::vector<std::string> SplitExec(const std::string& value) {
    // The first pass undoes the string escapes. "\s" becomes a space, and "\n", "\t" and "\r"
    // become their control characters. Any other escaped character stands for itself, so a doubled
    // backslash leaves one backslash. A lone backslash at the end is kept as it is.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> args;
    std::string arg;
    // quoted tracks whether the scan is inside double quotes. any records that a quote was seen in
    // the current word, so "" still yields an empty argument.
    bool quoted = false, any = false;
    for (size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        // Inside quotes a backslash passes the next character through literally, whatever that
        // character is.
        if (quoted && c == '\\' && i + 1 < unescaped.size()) {
            arg += unescaped[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            arg += '%';
            ++i;
        } else if (c == ' ' && !quoted) {
            if (any || !arg.empty()) args.push_back(arg);
            arg.clear();
            any = false;
        } else {
            arg += c;
        }
    }
    // The last word has no space after it, so it is pushed here under the same rule.
    if (any || !arg.empty()) args.push_back(arg);
    return args;
}

// Returns the text from after the first "Exec=" that starts a line, up to the next newline or the
// end of the text. For "[Desktop Entry]\nExec=a %f\n" this yields "a %f". The search needs a
// newline before the key, so a missing key yields an empty string.
std::string ExecValue(const std::string& entry) {
    const size_t at = entry.find("\nExec=");
    if (at == std::string::npos) return {};
    const size_t from = at + 6;
    return entry.substr(from, entry.find('\n', from) - from);
}

// Standard output of a command line with fixed words (the test's own).
std::string Capture(const std::string& command) {
    // popen runs the command through the shell, and a failed start returns empty output. Output is
    // read in chunks of up to 255 characters and appended until the stream ends.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// Each path holds characters the Exec rules treat specially: spaces, single and double quotes, a
// dollar sign, backticks, a backslash and a percent sign. The written entry must quote and escape
// them so that splitting gives back the path unchanged, followed by "%f" as a second argument.
TEST(KifAssociation, ExecLineSplitsIntoExactlyTheProgramPathAndTheFileCode) {
    for (const std::string program : {"/opt/marovan/marovan", "/home/a b/it's \"x\"/marovan",
                                      "/tmp/$HOME/`id`/back\\slash/100%/marovan"}) {
        const std::string exec = ExecValue(DesktopEntryText(program, "/opt/marovan/Data/marovan.png"));
        EXPECT_EQ(SplitExec(exec), (std::vector<std::string>{program, "%f"})) << exec;
    }
}

// The cases cover these situations. An empty file gains the section. A file without the section
// gets it appended after a blank line. An existing section gets the line at its end, before the
// blank line that leads into the next section. An existing x-kif default is replaced in place. An
// x-kif line under another section is left alone. CR LF input comes back with LF endings.
TEST(KifAssociation, DefaultIsSetInItsSectionAndOtherLinesStay) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[Default Applications]\napplication/x-kif=marovan.desktop\n"},
        {"[Added Associations]\ntext/plain=a.desktop;\n",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default "
         "Applications]\napplication/x-kif=marovan.desktop\n"},
        {"[Default Applications]\ntext/plain=a.desktop\n\n[Added Associations]\nx/y=b.desktop;\n",
         "[Default Applications]\ntext/plain=a.desktop\napplication/x-kif=marovan.desktop\n\n"
         "[Added Associations]\nx/y=b.desktop;\n"},
        {"[Default Applications]\napplication/x-kif=other.desktop\ntext/plain=a.desktop\n",
         "[Default Applications]\napplication/x-kif=marovan.desktop\ntext/plain=a.desktop\n"},
        {"[Added Associations]\napplication/x-kif=other.desktop;\n[Default Applications]\n",
         "[Added Associations]\napplication/x-kif=other.desktop;\n[Default Applications]\n"
         "application/x-kif=marovan.desktop\n"},
        {"[Default Applications]\r\ntext/plain=a.desktop\r\n",  // a file written elsewhere with CR LF
         "[Default Applications]\ntext/plain=a.desktop\napplication/x-kif=marovan.desktop\n"},
    };
    // The input text goes into the failure message so that a failing case can be identified.
    for (const Case& c : cases) {
        EXPECT_EQ(WithDefaultApplication(c.before, kKifMimeType, kDesktopEntryName), c.after) << c.before;
    }
}

// The fixture points XDG_DATA_HOME and XDG_CONFIG_HOME into the temporary folder and clears
// XDG_CURRENT_DESKTOP. This way the desktop tools read and write only there.
class KifAssociationDesktopTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The values are saved before any setenv call. A variable that was set is later restored
        // to its old text, and one that was unset is unset again.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override {
        // The environment is restored before the base class TearDown runs.
        for (const auto& [name, value] : m_saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        TempFolderTest::TearDown();
    }
    // Holds each variable's name with its value from before SetUp, or nullopt if it was unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(KifAssociationDesktopTest, WritesEntryPackageAndDefaultThatTheDesktopToolsAccept) {
    for (const char* tool :
         {"update-mime-database", "update-desktop-database", "xdg-mime", "desktop-file-validate"}) {
        // Each tool is looked up with the shell's "command -v". A missing tool skips the test
        // instead of failing it.
        if (RunProgram({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"}) != 0) {
            GTEST_SKIP() << tool << " is missing: scripts/setup installs it";
        }
    }
    // The folder name contains a space and double quotes, so the entry's quoting is checked on a
    // real path.
    const fs::path program = m_dir / "my \"games\"" / "marovan";
    const CXdgFolders folders = CXdgFolders::FromEnvironment();
    // Confirms that FromEnvironment picked up the value SetUp set, so nothing below touches the
    // folders outside m_dir.
    ASSERT_EQ(folders.m_DataHome, m_dir / "data");
    std::string error;
    ASSERT_TRUE(AssociateKif(program, m_dir / "marovan.png", folders, RunProgram, error)) << error;

    const fs::path entry = m_dir / "data" / "applications" / "marovan.desktop";
    EXPECT_EQ(RunProgram({"desktop-file-validate", entry.string()}), 0);
    EXPECT_EQ(SplitExec(ExecValue(test::ReadBytes(entry))),
              (std::vector<std::string>{program.string(), "%f"}));
    EXPECT_NE(test::ReadBytes(m_dir / "data" / "mime" / "packages" / "marovan-kif.xml").find("*.kif"),
              std::string::npos);
    // The compiled globs match without regard to case (no ":cs" flag).
    EXPECT_NE(test::ReadBytes(m_dir / "data" / "mime" / "globs2").find("application/x-kif:*.kif\n"),
              std::string::npos);
    EXPECT_NE(test::ReadBytes(m_dir / "data" / "applications" / "mimeinfo.cache")
                  .find("application/x-kif=marovan.desktop"),
              std::string::npos);
    // xdg-mime reports the default from the mimeapps.list under the private config home.
    EXPECT_EQ(Capture("xdg-mime query default application/x-kif"), "marovan.desktop\n");

    // Associating again keeps one default line.
    ASSERT_TRUE(AssociateKif(program, m_dir / "marovan.png", folders, RunProgram, error)) << error;
    // After the second AssociateKif call the file holds one section with one line. A repeated
    // association therefore replaces the default instead of adding another line.
    const std::string mimeapps = test::ReadBytes(m_dir / "config" / "mimeapps.list");
    EXPECT_EQ(mimeapps, "[Default Applications]\napplication/x-kif=marovan.desktop\n");
}

TEST_F(KifAssociationDesktopTest, AFailingStepStopsTheAssociationAndSaysWhich) {
    std::vector<std::string> ran;
    // The fake runner records each program name and fails only update-mime-database, with code 3.
    const ProgramRunner failing = [&](const std::vector<std::string>& args) {
        ran.push_back(args[0]);
        return args[0] == "update-mime-database" ? 3 : 0;
    };
    std::string error;
    EXPECT_FALSE(
        AssociateKif("/opt/marovan", "/opt/icon.png", CXdgFolders::FromEnvironment(), failing, error));
    // The error names the tool and its exit code. ran shows that nothing after the failing step
    // was started.
    EXPECT_EQ(error, "update-mime-database failed with exit code 3");
    EXPECT_EQ(ran, std::vector<std::string>{"update-mime-database"});

    // A data folder that is a file cannot take the entry: nothing runs.
    test::WriteBytes(m_dir / "blocked", "x");
    ran.clear();
    // The folders are given directly instead of being read from the environment, with the blocking
    // file in the first place.
    EXPECT_FALSE(AssociateKif("/opt/marovan", "/opt/icon.png",
                              {m_dir / "blocked", m_dir / "config", m_dir / "state"}, failing, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace marovan
