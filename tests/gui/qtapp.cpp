/*
 * Registers a gtest global environment that creates the test program's one QApplication before any
 * test and destroys it after all of them, using the offscreen platform unless QT_QPA_PLATFORM is
 * already set.
 */
#include "gui/qtapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace marovan::test {
namespace {

class CQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        m_pApp = std::make_unique<QApplication>(m_nArgc, m_argv);
    }
    void TearDown() override { m_pApp.reset(); }

private:
    // argc and argv live in this object because QApplication needs them valid for its whole
    // lifetime.
    int m_nArgc = 1;
    char m_name[9] = "test_gui";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_pApp;
};

// Registering at static initialization gives the environment to gtest, which owns it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

}  // namespace
}  // namespace marovan::test
