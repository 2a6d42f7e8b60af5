/*
 * Starts helper programs for the GUI tests with posix_spawnp. Spawn builds argv and an environment
 * with the extra entries ahead of the inherited ones, and it can point standard output and error
 * at given descriptors. CChild keeps a process alive for a scope and ends it with SIGTERM and a
 * wait. RunToEnd waits and returns the exit code, and OnPath checks whether a program could be run
 * from PATH.
 */
#include "gui/childprocess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace marovan::test {

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    // Each entry is tried in turn. An empty entry, as after a trailing colon, yields "/program".
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, int stdoutFd,
            int stderrFd) {
    std::vector<char*> argv;
    // The pointers point into args, which Spawn holds by value, so they stay valid until
    // posix_spawnp returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up on PATH. Any failure to start leaves pid at -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

CChild::CChild(std::vector<std::string> args, const std::vector<std::string>& extraEnv)
    : m_pid(Spawn(std::move(args), extraEnv, -1, -1)) {}

CChild::~CChild() {
    // A child that never started is neither signalled nor waited for.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

// WNOHANG returns 0 only while the child is still alive. Once it has exited, this call reaps it.
bool CChild::Running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

int RunToEnd(std::vector<std::string> args, int stdoutFd, int stderrFd) {
    const pid_t pid = Spawn(std::move(args), {}, stdoutFd, stderrFd);
    int status = 0;
    // -1 covers a failed start, a failed wait and a child ended by a signal. Otherwise the result
    // is the exit code, 0 to 255.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace marovan::test
