// SPDX-License-Identifier: MIT
// The batch manifest as a journal: one line appended per output, the last
// word for a path wins, a line cut off by a crash is never taken, and the
// repeats go when the batch ends.
#include "cli/BatchManifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "support/FileContents.h"
#include "support/TempDir.h"

using namespace filterhost;

namespace {

TEST(BatchManifest, OutputsAreAppendedAndTheLastWordWins) {
    TempDir folder;
    const auto manifestPath = folder / BatchManifest::kFileName;
    const OutputSource first{"in1", "set1"};
    const OutputSource second{"in2", "set1"};
    {
        BatchManifest manifest(folder.path());
        manifest.record(folder / "a.tif", first);
        const auto fileOf = [&] {
            struct stat status {};
            EXPECT_EQ(::stat(manifestPath.c_str(), &status), 0);
            return status.st_ino;
        };
        // Appended to, not written anew (which a rename to a new file would show)
        // after every output: a batch of many files writes each line once.
        const auto file = fileOf();
        for (int i = 0; i < 100; ++i) {
            std::string name = "f";
            name += std::to_string(i);
            manifest.record(folder / (name + ".tif"), first);
        }
        manifest.record(folder / "a.tif", second);
        EXPECT_EQ(fileOf(), file);
    }
    for (const char* name : {"a.tif", "f0.tif", "f99.tif"}) std::ofstream(folder / name) << "x";
    BatchManifest reread(folder.path());
    EXPECT_TRUE(reread.upToDate(folder / "a.tif", second));
    EXPECT_FALSE(reread.upToDate(folder / "a.tif", first));
    EXPECT_TRUE(reread.upToDate(folder / "f99.tif", first));

    reread.compact();
    const std::string compacted = fileContents(manifestPath);
    EXPECT_EQ(compacted.find("in1 a.tif"), std::string::npos) << "the replaced line stayed";
    EXPECT_NE(compacted.find("set1 in2 a.tif\n"), std::string::npos);
}

TEST(BatchManifest, LineCutOffByACrashIsNotTakenAndNotAppendedTo) {
    TempDir folder;
    const auto manifestPath = folder / BatchManifest::kFileName;
    for (const char* name : {"a.tif", "b.tif", "b.ti"}) std::ofstream(folder / name) << "x";
    std::ofstream(manifestPath, std::ios::binary)
        << "filterhost batch 1\nset in a.tif\nset in b.ti";  // b.tif's line, cut off
    {
        BatchManifest manifest(folder.path());
        EXPECT_TRUE(manifest.upToDate(folder / "a.tif", {"in", "set"}));
        EXPECT_FALSE(manifest.upToDate(folder / "b.ti", {"in", "set"}));
        manifest.record(folder / "b.tif", {"in", "set"});
    }
    EXPECT_EQ(fileContents(manifestPath), "filterhost batch 1\nset in a.tif\nset in b.tif\n");
}

}  // namespace
