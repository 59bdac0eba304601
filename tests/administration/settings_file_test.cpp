// The settings file scripts/working-folder writes at the first start, read
// back through the program's own reader and path handling: a folder name
// either comes back as the very folder that was made, or is refused before
// anything is made. The reader trims blanks, drops a pair of quotes and maps
// "\" to "/"; names that lean on each of those are here.
#include "administration/DataFiles.h"
#include "administration/Settings.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct TRun {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const std::string &file)
{
    std::ifstream f(file, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Runs the command as scripts/run does, in an environment of its own.
TRun RunWorkingFolder(const std::string &scratch, const std::string &home, const std::string &folder)
{
    const std::string out = scratch + "/out", err = scratch + "/err";
    const std::string script = std::string(ZIBOR_SOURCE_DIR) + "/scripts/working-folder";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string homeVar = "HOME=" + home, folderVar = "ZIBOR_FOLDER=" + folder, pathVar = "PATH=/usr/bin:/bin";
    char *argv[] = {const_cast<char *>("bash"), const_cast<char *>(script.c_str()), nullptr};
    char *envp[] = {homeVar.data(), folderVar.data(), pathVar.data(), nullptr};
    TRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/bash", &files, nullptr, argv, envp) == 0 && waitpid(pid, &run.status, 0) == pid)
        run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    posix_spawn_file_actions_destroy(&files);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zibor-working-folder-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { fs::remove_all(path); }
    std::string path;
};

bool SameFolder(const std::string &a, const std::string &b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

TEST(SettingsFile, EachFolderNameReadsBackAsTheFolderMadeOrIsRefused)
{
    struct Case {
        const char *name;
        const char *leaf; // the last folder's name, in a home of plain letters
        bool refused;
    };
    const Case cases[] = {
        {"a blank at the end", "zibor ", false},
        {"a tab at the end", "zibor\t", false},
        {"blanks at both ends", "  zibor  ", false},
        {"a quote and a blank at the end", "\"zibor\" ", false},
        {"double quotes around", "\"zibor\"", false},
        {"single quotes around", "'zibor'", false},
        {"a semicolon first", ";zibor", false},
        {"a number sign first", "#zibor", false},
        {"an equals sign and brackets", "=[zibor]=", false},
        {"accents, the euro sign and %", "caf\xC3\xA9 \xE2\x82\xAC 100%", false},
        {"a backslash", "a\\b", true},
        {"a backslash at the end", "zibor\\", true},
        {"letters outside Windows-1252", "\xC5\x81\xC3\xB3\x64\xC5\xBA", true},
        {"a line break", "a\nb", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::string home = scratch.path + "/home";
        const std::string folder = home + "/" + c.leaf;
        fs::create_directory(home);
        const TRun run = RunWorkingFolder(scratch.path, home, folder);
        if (c.refused) {
            EXPECT_NE(run.status, 0);
            EXPECT_EQ(run.err.rfind("scripts/run: ", 0), 0u) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(fs::is_empty(home)) << "made something";
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, folder + "\n");
        settings::Resolve(folder);
        const std::string dataPath = settings::Read("datapath", "");
        EXPECT_EQ(plat::MapPath(dataPath), folder);
        EXPECT_EQ(plat::MapPath(adm::ReportFolder()), folder + "/Rapporten");
        // Where the program puts a data file and a report: in what was made.
        EXPECT_TRUE(SameFolder(fs::path(plat::MapPath(adm::DataFileFW(dataPath + "\\", "x"))).parent_path(),
                               folder + "/Data"));
        EXPECT_TRUE(SameFolder(fs::path(plat::MapPath(adm::ReportFile(adm::ReportFolder(), "x", "1-1-2024")))
                                   .parent_path(),
                               folder + "/Rapporten"));
    }
    settings::Resolve();
}

} // namespace
