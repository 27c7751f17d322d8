// The model-file checker: ruzu7z-emu --check [--fs DIR] FILE...
//
// Reads each model, template or layout file with the firmware's own reader
// and prints every problem the reader names, one a line as
// "FILE:LINE: section key: what is wrong" (the lines the console shows when
// the emulator loads the file). A file in a folder named "layout" is read as
// a layout, one in a folder named "template" as a template, any other as a
// model. The file-system root (--fs, default filesystem/ruzu7z) supplies
// what a load consults besides the file: the voice table and the default
// layout. Exit status 0 when every file is clean, 1 when a file has a
// problem or cannot be read, 2 for a bad command line.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common.h"
#include "config/ini.h"
#include "config/model.h"
#include "config/voice.h"
#include "emu.h"

static const char check_usage[] = "usage: ruzu7z-emu --check [--fs DIR] FILE...\n";

// The file being checked: its absolute name (what the reader sees) and the
// name as given (what the lines show).
static std::string check_abs, check_shown;

static void put(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}

static void problem_line(const char *line)
{
    std::string s = line;
    if (!check_abs.empty() && s.compare(0, check_abs.size(), check_abs) == 0 &&
        s.size() > check_abs.size() && s[check_abs.size()] == ':')
        s = check_shown + s.substr(check_abs.size());
    put(1, s);
}

static std::string absolute(const std::string &path, const std::string &cwd)
{
    return !path.empty() && path[0] == '/' ? path : cwd + "/" + path;
}

// The name of the folder that holds `path`, lower case.
static std::string folder_of(const std::string &path)
{
    size_t end = path.find_last_of('/');
    if (end == std::string::npos)
        return "";
    size_t start = path.find_last_of('/', end == 0 ? 0 : end - 1);
    start = start == std::string::npos || start >= end ? 0 : start + 1;
    std::string f = path.substr(start, end - start);
    for (char &c : f)
        c = (char)tolower((unsigned char)c);
    return f;
}

static int readable(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok;
}

int EMU_Check(int argc, char **argv)
{
    std::vector<std::string> files;
    std::string root = "filesystem/ruzu7z";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--check")
            continue;
        if (a == "--fs") {
            if (i + 1 >= argc) {
                put(2, std::string("ruzu7z-emu: missing value for --fs\n") + check_usage);
                return 2;
            }
            root = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            put(2, "ruzu7z-emu: --check takes only --fs and files, not " + a + "\n" + check_usage);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        put(2, std::string("ruzu7z-emu: --check needs at least one file\n") + check_usage);
        return 2;
    }
    char buf[4096];
    std::string cwd = getcwd(buf, sizeof(buf)) ? buf : ".";

    // Only the problem lines are output: the rest of the console goes away.
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0)
        tfp_set_console_fd(null_fd);
    CONFIG_SetIniProblemSink(problem_line);

    TX_SetDefaults();
    MODEL_SetDefaults();
    // The root gives the voice table and the default layout, as at a load.
    struct stat st;
    std::string abs_root = absolute(root, cwd);
    if (stat(abs_root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && chdir(abs_root.c_str()) == 0)
        CONFIG_VoiceParse();

    int status = 0;
    for (const std::string &f : files) {
        check_shown = f;
        check_abs = absolute(f, cwd);
        if (!readable(check_abs)) {
            put(1, f + ": cannot be read\n");
            status = 1;
            continue;
        }
        CONFIG_ResetIniProblemCount();
        std::string folder = folder_of(check_abs);
        if (folder == "layout") {
            CONFIG_ReadLayout(check_abs.c_str());
        } else if (folder == "template") {
            MODEL_SetDefaults();
            CONFIG_ReadTemplateFile(check_abs.c_str());
        } else {
            CONFIG_ReadModelFile(check_abs.c_str());
        }
        if (CONFIG_IniProblemCount())
            status = 1;
    }
    CONFIG_SetIniProblemSink(NULL);
    tfp_set_console_fd(1);
    if (null_fd >= 0)
        close(null_fd);
    return status;
}
