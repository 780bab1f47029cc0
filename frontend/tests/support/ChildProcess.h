#pragma once

// A program started by a test, with its standard output into a file when
// one is given; ended by the test if it still runs when the object goes.

#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace storvane::testing {

class ChildProcess {
  public:
    explicit ChildProcess(std::vector<std::string> arguments,
                          std::optional<std::filesystem::path> output = std::nullopt) {
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output)
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output->c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int const spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
    }
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;
    ~ChildProcess() { kill(); }

    pid_t pid() const { return pid_; }

    bool running() {
        if (ended_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        ended_ = exit_status(status);
        return false;
    }

    // The exit status; -1 when a signal ended it.
    int wait() {
        if (!ended_) {
            int status = 0;
            waitpid(pid_, &status, 0);
            ended_ = exit_status(status);
        }
        return *ended_;
    }

    // True when the kill found it still running.
    bool kill() {
        if (!running()) return false;
        ::kill(pid_, SIGKILL);
        wait();
        return true;
    }

  private:
    static int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

    pid_t pid_ = 0;
    std::optional<int> ended_;
};

} // namespace storvane::testing
