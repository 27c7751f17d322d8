// Runs the real emulator binary for the end-to-end tests: argument vector,
// standard input from a string, standard output and error captured.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

extern char **environ;

struct EmuResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

inline std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Copy of the shipped file system (runs may save into it).
inline std::string fresh_root()
{
    std::string dir = TEST_TempDir() + "/root";
    std::filesystem::copy(TEST_SourcePath("filesystem/ruzu7z"), dir,
                          std::filesystem::copy_options::recursive);
    return dir;
}

// Every file under `dir` with its contents.
inline std::map<std::string, std::string> snapshot(const std::string &dir)
{
    std::map<std::string, std::string> m;
    for (auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            m[e.path().string()] = slurp(e.path().string());
    return m;
}

inline pid_t spawn_program(const std::string &program, const std::vector<std::string> &args,
                           const std::string &in_file, const std::string &out_file, const std::string &err_file)
{
    std::vector<char *> argv;
    std::string bin = program;
    argv.push_back(bin.data());
    std::vector<std::string> a = args;
    for (auto &s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

inline pid_t spawn_emu(const std::vector<std::string> &args, const std::string &in_file,
                       const std::string &out_file, const std::string &err_file)
{
    return spawn_program(RUZU_EMU_BINARY, args, in_file, out_file, err_file);
}

inline int wait_status(pid_t pid)
{
    int st = 0;
    if (waitpid(pid, &st, 0) != pid)
        return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Runs a program of the build to its end with `stdin_text` on standard
// input.
inline EmuResult run_program(const std::string &program, const std::vector<std::string> &args,
                             const std::string &stdin_text = "")
{
    std::string tmp = TEST_TempDir();
    spit(tmp + "/in", stdin_text);
    EmuResult r;
    pid_t pid = spawn_program(program, args, tmp + "/in", tmp + "/out", tmp + "/err");
    if (pid < 0)
        return r;
    r.status = wait_status(pid);
    r.out = slurp(tmp + "/out");
    r.err = slurp(tmp + "/err");
    return r;
}

// Runs the emulator to its end with `stdin_text` on standard input.
inline EmuResult run_emu(const std::vector<std::string> &args, const std::string &stdin_text = "")
{
    return run_program(RUZU_EMU_BINARY, args, stdin_text);
}

// The numbers of every "TAG: v1 v2 ..." line the run printed (the script
// commands channels and inputs), in order.
inline std::vector<std::vector<int>> value_lines(const std::string &out, const std::string &tag)
{
    std::vector<std::vector<int>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(tag + ":", 0) != 0)
            continue;
        std::istringstream ls(line.substr(tag.size() + 1));
        std::vector<int> v;
        int x;
        while (ls >> x)
            v.push_back(x);
        lines.push_back(v);
    }
    return lines;
}
