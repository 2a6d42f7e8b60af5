// Paths that are not regular files: the readers stop at their limit with one error line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

class DeviceCli : public test::TempFolderTest {};

TEST_F(DeviceCli, EndlessFilesStopAtTheLimitWithOneErrorLine) {
    fs::create_symlink("/dev/zero", m_dir / "zero.kif");
    fs::create_symlink("/dev/urandom", m_dir / "random.csa");
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on a chain of string additions.
    auto quoted = [&](const char* name) {
        std::string q = "'";
        q += (m_dir / name).string();
        q += "'";
        return q;
    };
    const std::string zeroKif = quoted("zero.kif"), randomCsa = quoted("random.csa"), out = quoted("out.kif");
    const std::string cases[] = {
        "position --diagram /dev/zero",
        "position --csa /dev/urandom",
        "position --diagram " + zeroKif,
        "record " + zeroKif,
        "record " + randomCsa,
        "convert " + randomCsa + " " + out,
        "convert - " + out + " --from kif </dev/zero",
    };
    for (const std::string& args : cases) {
        const test::CliRun r = test::RunCli(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("バイトを超えるため読み込みません\n"), std::string::npos) << args << "\n"
                                                                                       << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << "\n" << r.err;
    }
    EXPECT_FALSE(fs::exists(m_dir / "out.kif"));
}

}  // namespace
}  // namespace marovan
