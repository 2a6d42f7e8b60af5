#pragma once
// Other programs started by the tests: the desktop program, Xvfb, xwd.
#include <sys/types.h>

#include <string>
#include <vector>

namespace marovan::test {

bool OnPath(const char* program);

// Starts a program found on PATH (or by its path) with more environment; standard output and error go
// to the given descriptors when they are not -1. The process id, or -1.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, int stdoutFd,
            int stderrFd);

// Runs a program to its end: its exit code, or -1 when it could not start or did not exit.
int RunToEnd(std::vector<std::string> args, int stdoutFd = -1, int stderrFd = -1);

// A child process that is killed and reaped when the object goes.
class CChild {
public:
    CChild(std::vector<std::string> args, const std::vector<std::string>& extraEnv);
    ~CChild();
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    bool Started() const { return m_pid > 0; }
    bool Running() const;

private:
    pid_t m_pid;
};

}  // namespace marovan::test
