// The settings file scripts/working-folder writes at the first start, read
// back through the program's own reader and path handling: a folder name
// either comes back as the very folder that was made, or is refused before
// anything is made. The reader trims blanks, drops a pair of quotes and maps
// "\" to "/"; names that lean on each of those are here.
#include "administration/DataFiles.h"
#include "administration/Settings.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct TRun {
    int status = -1;
    std::string out, err;
};

// Runs the command as scripts/run does, in an environment of its own.
TRun RunWorkingFolder(const std::string &home, const std::string &folder)
{
    QProcessEnvironment env;
    env.insert("HOME", QString::fromStdString(home));
    env.insert("ZIBOR_FOLDER", QString::fromStdString(folder));
    env.insert("PATH", "/usr/bin:/bin");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start("/bin/bash", {QString::fromUtf8(ZIBOR_SOURCE_DIR "/scripts/working-folder")});
    TRun run;
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        run.status = p.exitCode();
    run.out = p.readAllStandardOutput().toStdString();
    run.err = p.readAllStandardError().toStdString();
    return run;
}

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
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const std::string home = scratch.path().toStdString() + "/home";
        const std::string folder = home + "/" + c.leaf;
        fs::create_directory(home);
        const TRun run = RunWorkingFolder(home, folder);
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
