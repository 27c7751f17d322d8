// Helpers shared by the configuration-file tests: a private copy of the
// shipped file system as the current directory, and the console output
// captured as text.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "test_support.h"

// Console text printed through tfp_printf goes into a temporary file.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        char tmpl[] = "/tmp/ruzu7z-console-XXXXXX";
        fd_ = mkstemp(tmpl);
        path_ = tmpl;
        tfp_set_console_fd(fd_);
    }
    ~ConsoleCapture()
    {
        tfp_set_console_fd(1);
        close(fd_);
        unlink(path_.c_str());
    }
    // Everything printed since the last call.
    std::string Take()
    {
        std::string all = ReadFile(path_);
        std::string now = all.substr(seen_ < all.size() ? seen_ : all.size());
        seen_ = all.size();
        return now;
    }
    static std::string ReadFile(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

private:
    int fd_;
    std::string path_;
    size_t seen_ = 0;
};

inline void WriteTextFile(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::string ReadTextFile(const std::string &path) { return ConsoleCapture::ReadFile(path); }

inline bool FileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Copies a directory tree (regular files and directories only).
inline void CopyTree(const std::string &from, const std::string &to)
{
    mkdir(to.c_str(), 0755);
    DIR *d = opendir(from.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        struct stat st;
        std::string src = from + "/" + n, dst = to + "/" + n;
        if (stat(src.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            CopyTree(src, dst);
        else if (S_ISREG(st.st_mode))
            WriteTextFile(dst, ReadTextFile(src));
    }
    closedir(d);
}

// Names of the files in `dir` that end in `ext`, sorted.
inline std::vector<std::string> ListFiles(const std::string &dir, const std::string &ext)
{
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return out;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
            out.push_back(n);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// Makes a private copy of the shipped file system the current directory
// (the firmware's file names are relative to it), with the firmware reset.
inline std::string EnterShippedFilesystem()
{
    TEST_ResetFirmware();
    std::string dir = TEST_TempDir() + "/fs";
    CopyTree(TEST_SourcePath("filesystem/ruzu7z"), dir);
    if (chdir(dir.c_str()) != 0)
        abort();
    return dir;
}

// Removes the lines that only report what the board or the voice output
// did (pin settings, the voice output's UART set-up); what is left are diagnostics.
inline std::string DiagnosticsOnly(const std::string &text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("Set ", 0) == 0 && line.find(" Enable: ") != std::string::npos)
            continue;
        if (line.rfind("Voice: ", 0) == 0)  // the voice output's own reports
            continue;
        out += line + "\n";
    }
    return out;
}
