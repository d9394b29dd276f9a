// SPDX-License-Identifier: MIT
// Replacing files: the target changes only on commit, and nothing is left behind.
#include "util/SafeWrite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/FileContents.h"
#include "support/TempDir.h"

namespace {

std::size_t entries(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(SafeWrite, TargetChangesOnlyOnCommitAndNoTemporaryStays) {
    TempDir folder;
    const auto target = folder / "data.json";
    nelvo::util::writeFileSafely(target, "old");
    {
        nelvo::util::SafeWrite file(target);
        EXPECT_EQ(file.temporaryPath().parent_path(), folder.path());
        file.write("half of the new");
        EXPECT_EQ(fileContents(target), "old");
    }  // abandoned: no commit
    EXPECT_EQ(fileContents(target), "old");
    EXPECT_EQ(entries(folder.path()), 1u);

    nelvo::util::SafeWrite file(target);
    file.write("new ");
    file.write("contents");
    file.commit();
    EXPECT_EQ(fileContents(target), "new contents");
    EXPECT_EQ(entries(folder.path()), 1u);
}

TEST(SafeWrite, FolderThatCannotTakeAFileIsAnError) {
    TempDir folder;
    EXPECT_THROW(nelvo::util::writeFileSafely(folder / "missing" / "data.json", "x"),
                 std::system_error);
    // A target that is a folder: the temporary file is made, the rename fails
    // and the temporary file goes.
    std::filesystem::create_directory(folder / "taken");
    std::filesystem::create_directory(folder / "taken" / "inner");
    EXPECT_THROW(nelvo::util::writeFileSafely(folder / "taken", "x"), std::system_error);
    EXPECT_EQ(entries(folder.path()), 1u);
}

TEST(SafeWrite, AnyNameTheFolderTakesWorksAndSignalCleanupFindsTheTemporary) {
    TempDir folder;
    const auto target = folder / std::string(255, 'n');
    {
        nelvo::util::SafeWrite file(target);
        EXPECT_TRUE(std::filesystem::exists(file.temporaryPath()));
        nelvo::util::removeTemporaryFilesNow();
        EXPECT_FALSE(std::filesystem::exists(file.temporaryPath()));
    }
    nelvo::util::writeFileSafely(target, "long");
    EXPECT_EQ(fileContents(target), "long");
    EXPECT_EQ(entries(folder.path()), 1u);
}

#ifndef _WIN32
// A run killed outright (SIGKILL, the OOM killer) leaves its hidden temporary
// file; the next write into that folder removes it, and only such files.
TEST(SafeWrite, TemporariesOfEndedProcessesOfThisMachineAreRemoved) {
    TempDir probe;
    std::string tag;
    {
        nelvo::util::SafeWrite file(probe / "x");
        const std::string name = file.temporaryPath().filename().string();  // .x.TAG-PID-N.tmp
        ASSERT_EQ(name.rfind(".x.", 0), 0u) << name;
        tag = name.substr(3, name.find('-') - 3);
    }
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string otherMachine = tag == "0badc0de" ? "0badc0df" : "0badc0de";

    TempDir folder;
    const auto name = [&](const char* base, const std::string& machine, pid_t pid) {
        return std::string(".") + base + "." + machine + "-" + std::to_string(pid) + "-3.tmp";
    };
    const std::string stale = name("scan.tif", tag, ended);
    const std::vector<std::string> kept = {
        name("running.tif", tag, ::getppid()),
        name("mine.tif", tag, ::getpid()),
        name("elsewhere.tif", otherMachine, ended),
        "." + std::to_string(ended) + "-3.tmp",
        "scan.tif",
    };
    for (const std::string& file : kept) std::ofstream(folder / file) << "x";
    std::ofstream(folder / stale) << "partial";

    nelvo::util::writeFileSafely(folder / "out.tif", "new");
    EXPECT_FALSE(std::filesystem::exists(folder / stale));
    for (const std::string& file : kept)
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
    EXPECT_EQ(fileContents(folder / "out.tif"), "new");
}
#endif

}  // namespace
