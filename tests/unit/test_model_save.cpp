// Saving under failure: a read-only models directory, a full disk (a small
// file-size limit) and a process killed in the middle of a save always
// leave the previous file intact, report the failure, and keep the model
// marked as changed so that the save is retried.
#include <gtest/gtest.h>

#include <signal.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>

#include "config_files_util.h"
#include "config/model.h"
#include "config/tx.h"

namespace {

class ModelSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = EnterShippedFilesystem();
        CONFIG_LoadTx();
        CONFIG_ReadModel(1);
        before = ReadTextFile("models/model1.ini");
        con.Take();
    }
    // Runs `body` in a child process; its return value is the exit status.
    // The child's console goes through a pipe into `child_console` (a pipe
    // is not subject to the child's file-size limit).
    int InChild(const std::function<int()> &body)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return 99;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            tfp_set_console_fd(fds[1]);
            _exit(body());
        }
        close(fds[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        char buf[4096];
        ssize_t n;
        child_console.clear();
        while ((n = read(fds[0], buf, sizeof(buf))) > 0)
            child_console.append(buf, (size_t)n);
        close(fds[0]);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }
    std::string child_console;
    std::string dir;
    std::string before;
    ConsoleCapture con;
};

// After an edit, a save that cannot be done must report the failure, keep
// the old files as they were and keep the settings marked as changed.
// Returns 0 when all holds, else the number of the broken rule.
int CheckFailedSave(bool tmp_must_be_gone)
{
    std::string old = ReadTextFile("models/model1.ini");
    std::string old_tx = ReadTextFile("tx.ini");
    snprintf(Model.name, sizeof(Model.name), "Renamed");
    Transmitter.contrast = 9;
    if (CONFIG_SaveModelIfNeeded() != 0)
        return 1;  // failure reported as success
    if (ReadTextFile("models/model1.ini") != old)
        return 2;  // old file damaged
    if (!CONFIG_IsModelChanged())
        return 3;  // the failed save counted as done
    if (tmp_must_be_gone && FileExists("models/model1.ini.tmp"))
        return 4;  // temporary file left behind
    if (CONFIG_SaveTxIfNeeded() != 0 || ReadTextFile("tx.ini") != old_tx || !CONFIG_IsTxChanged())
        return 5;
    return 0;
}

// Once the obstacle is gone, the next save writes the edit.
int CheckRetry()
{
    if (CONFIG_SaveModelIfNeeded() != 1 || CONFIG_IsModelChanged())
        return 6;
    if (ReadTextFile("models/model1.ini").find("name=Renamed\n") == std::string::npos)
        return 7;
    if (CONFIG_SaveTxIfNeeded() != 1 || ReadTextFile("tx.ini").find("contrast=9\n") == std::string::npos)
        return 8;
    return 0;
}

TEST_F(ModelSave, ReadOnlyDirectoryKeepsOldFile)
{
    // Root ignores directory permissions: the child drops to an ordinary
    // user first (the test tree is made readable for it).
    chmod(dir.c_str(), 0777);
    chmod((dir + "/..").c_str(), 0755);
    chmod("models", 0555);
    chmod(".", 0555);  // tx.ini lives in the root
    int rc = InChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 50;
        return CheckFailedSave(true);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadTextFile("models/model1.ini"), before);
    chmod("models", 0755);
    chmod(".", 0755);
    const std::string &out = child_console;
    EXPECT_NE(out.find("Couldn't open file: models/model1.ini\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Couldn't open tx.ini\n"), std::string::npos) << out;
}

TEST_F(ModelSave, ReadOnlyFileIsNotReplaced)
{
    // A file without write permission is the drive's read-only file: the
    // save beside it and the rename would replace it, even as root.
    chmod("models/model1.ini", 0444);
    chmod("tx.ini", 0444);
    EXPECT_EQ(CheckFailedSave(true), 0);
    chmod("models/model1.ini", 0644);
    chmod("tx.ini", 0644);
    EXPECT_EQ(CheckRetry(), 0);
}

TEST_F(ModelSave, UnwritableTemporaryFileKeepsOldFile)
{
    // Works as any user: a directory stands where the temporary file must go.
    mkdir("models/model1.ini.tmp", 0755);
    mkdir("tx.ini.tmp", 0755);
    EXPECT_EQ(CheckFailedSave(false), 0);
    rmdir("models/model1.ini.tmp");
    rmdir("tx.ini.tmp");
    EXPECT_EQ(CheckRetry(), 0);
}

TEST_F(ModelSave, FullDiskKeepsOldFileAndRetries)
{
    int rc = InChild([] {
        // Writes beyond 200 bytes fail with EFBIG (the signal is ignored),
        // as they would on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim;
        getrlimit(RLIMIT_FSIZE, &lim);
        struct rlimit small = lim;
        small.rlim_cur = 200;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            return 51;
        int r = CheckFailedSave(true);
        if (r)
            return r;
        setrlimit(RLIMIT_FSIZE, &lim);
        return CheckRetry();
    });
    EXPECT_EQ(rc, 0);
    const std::string &out = child_console;
    EXPECT_NE(out.find("Couldn't write file: models/model1.ini\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Couldn't write tx.ini\n"), std::string::npos) << out;
    EXPECT_NE(ReadTextFile("models/model1.ini").find("name=Renamed\n"), std::string::npos);
}

TEST_F(ModelSave, KillDuringSaveLeavesACompleteFile)
{
    // Two versions of the model; a child writes them alternately as fast as
    // it can and is killed at a random moment. The file must always be one
    // of the two versions, complete.
    snprintf(Model.name, sizeof(Model.name), "Version A");
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    std::string a = ReadTextFile("models/model1.ini");
    snprintf(Model.name, sizeof(Model.name), "Version B");
    Model.mixers[0].scalar = 42;
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    std::string b = ReadTextFile("models/model1.ini");
    ASSERT_NE(a, b);
    for (int round = 0; round < 25; round++) {
        pid_t pid = fork();
        if (pid == 0) {
            for (unsigned i = 0;; i++) {
                snprintf(Model.name, sizeof(Model.name), (i & 1) ? "Version B" : "Version A");
                Model.mixers[0].scalar = (i & 1) ? 42 : 100;
                CONFIG_WriteModel(1);
            }
        }
        usleep(2000 + (useconds_t)(round * 1373) % 20000);
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        std::string now = ReadTextFile("models/model1.ini");
        EXPECT_TRUE(now == a || now == b) << "round " << round << ":\n" << now;
    }
    // A temporary file left by the kill does not disturb the next save.
    snprintf(Model.name, sizeof(Model.name), "After");
    EXPECT_EQ(CONFIG_WriteModel(1), 1);
    CONFIG_ReadModel(1);
    EXPECT_STREQ(Model.name, "After");
}

}  // namespace
