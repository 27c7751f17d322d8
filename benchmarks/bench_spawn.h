// What the benchmarks that run the emulator binary share: where the binary
// is, a fresh copy of the shipped file system, starting a program with its
// standard streams on /dev/null, the wall time of a run to its end, the
// monotonic clock and the median of a set of runs.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

inline double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// This benchmark program's own path ("" if it cannot be read).
inline std::string self_exe()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    buf[n] = 0;
    return buf;
}

// The emulator binary next to the benchmark's build directory, unless
// RUZU_EMU_BINARY names it.
inline std::string emu_binary()
{
    if (const char *e = getenv("RUZU_EMU_BINARY"))
        return e;
    std::string self = self_exe();
    if (self.empty())
        return "ruzu7z-emu";
    return (std::filesystem::path(self).parent_path().parent_path() / "ruzu7z-emu").string();
}

// A new directory /tmp/ruzu7z-bench-<name>-XXXXXX with a copy of the shipped
// file system in its "root" (runs may save into it); the directory.
inline std::string fresh_work_dir(const std::string &name)
{
    std::string tmpl = "/tmp/ruzu7z-bench-" + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return "";
    std::filesystem::copy(RUZU_SOURCE_DIR "/filesystem/ruzu7z", tmpl + "/root",
                          std::filesystem::copy_options::recursive);
    return tmpl;
}

// A command line ready to start, its standard input, output and error on
// /dev/null, so that starting it costs no more than the spawn itself.
class QuietCommand {
public:
    explicit QuietCommand(std::vector<std::string> args) : args_(std::move(args))
    {
        for (auto &a : args_)
            argv_.push_back(a.data());
        argv_.push_back(nullptr);
        posix_spawn_file_actions_init(&fa_);
        posix_spawn_file_actions_addopen(&fa_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa_, 2, "/dev/null", O_WRONLY, 0);
    }
    ~QuietCommand() { posix_spawn_file_actions_destroy(&fa_); }
    QuietCommand(const QuietCommand &) = delete;
    QuietCommand &operator=(const QuietCommand &) = delete;

    // Starts it; its pid, -1 if it did not start.
    pid_t start()
    {
        pid_t pid = -1;
        if (posix_spawn(&pid, argv_[0], &fa_, nullptr, argv_.data(), environ) != 0)
            return -1;
        return pid;
    }

private:
    std::vector<std::string> args_;
    std::vector<char *> argv_;
    posix_spawn_file_actions_t fa_;
};

// Starts args[0] with the arguments after it, quietly; its pid, -1 if it
// did not start.
inline pid_t spawn_quiet(std::vector<std::string> args)
{
    return QuietCommand(std::move(args)).start();
}

// Wall time of one run of args[0] to its end, from the spawn to the exit
// (< 0: it did not start or did not exit with status 0).
inline double spawn_timed(std::vector<std::string> args)
{
    QuietCommand cmd(std::move(args));
    double t = now_s();
    pid_t pid = cmd.start();
    int st = -1;
    if (pid > 0)
        waitpid(pid, &st, 0);
    t = now_s() - t;
    return (WIFEXITED(st) && WEXITSTATUS(st) == 0) ? t : -1;
}
