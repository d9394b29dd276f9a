// SPDX-License-Identifier: MIT
#include "cli/BatchCommand.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "cli/BatchManifest.h"
#include "cli/FilePaths.h"
#include "cli/PixelChanges.h"
#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "imageio/ImageFiles.h"
#include "module/PluginModule.h"
#include "scripting/ActionFile.h"
#include "session/ScriptingServices.h"

namespace fs = std::filesystem;

namespace filterhost {
namespace {

constexpr int kExitFailed = 1;
// The overall bar's steps per file, so that it moves within a large image.
constexpr int32_t kStepsPerFile = 100;

bool supportedExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".tif" || extension == ".tiff" || extension == ".png" ||
           extension == ".jpg" || extension == ".jpeg";
}

// Refused before any file is read: a missing input folder, or an output
// folder that is the input folder (every output would be its input).
void checkFolders(const BatchOptions& options) {
    std::error_code error;
    if (!fs::is_directory(options.inputFolder, error))
        throw HostError(options.inputFolder.string() + ": is not a folder");
    if (sameFile(options.outputFolder, options.inputFolder))
        throw HostError(options.outputFolder.string() +
                        ": is the input folder; inputs are never overwritten");
    if (fs::exists(options.outputFolder, error) && !fs::is_directory(options.outputFolder, error))
        throw HostError(options.outputFolder.string() + ": is not a folder");
}

struct Tally {
    int done = 0, skipped = 0, failed = 0;
    uint64_t changed = 0, pixels = 0;
};

void printSummary(const Tally& tally, std::ostream& out) {
    out << "filterhost: batch: " << tally.done << " done, " << tally.skipped << " skipped, "
        << tally.failed << " failed; " << describeChanges(tally.changed, tally.pixels) << "\n";
}

}  // namespace

BatchInputs batchInputs(const fs::path& folder, bool recursive, const fs::path& skip) {
    BatchInputs found;
    std::vector<fs::path> pending{folder};
    // Folder by folder rather than one recursive iterator, whose first folder
    // that cannot be read ends the whole walk.
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator it(current, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry& entry = *it;
            std::error_code kind;
            // Links to folders are not followed, so that no loop can form.
            if (recursive && entry.is_directory(kind) && !entry.is_symlink(kind)) {
                if (!sameFile(entry.path(), skip)) pending.push_back(entry.path());
            } else if (entry.is_regular_file(kind) && supportedExtension(entry.path())) {
                found.files.push_back(entry.path());
            }
        }
        if (!error) continue;
        if (current == folder)
            throw HostError(folder.string() + ": cannot be read (" + error.message() + ")");
        found.unreadable.push_back({current, error.message()});
    }
    std::sort(found.files.begin(), found.files.end());
    std::sort(found.unreadable.begin(), found.unreadable.end());
    return found;
}

namespace {

// Everything besides the input that decides an output: the module, the action
// given by --play and --set, and the last confirmed settings the filter falls
// back on.
std::string settingsDigest(const PreparedFilter& filter) {
    Digest digest;
    digest.addFile(filter.module->path());
    digest.add(actionText(filter.action));
    std::error_code error;
    const fs::path registry = ScriptingServices::defaultRegistryPath();
    if (fs::exists(registry, error)) digest.addFile(registry);
    return digest.hex();
}

std::string contentDigest(const fs::path& input) {
    Digest digest;
    digest.addFile(input);
    return digest.hex();
}

}  // namespace

int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
    StopSignals signals;
    Terminal terminal;
    Tally tally;
    BatchInputs found;
    PreparedFilter filter;
    std::string settings;
    std::optional<BatchManifest> manifest;
    try {
        checkFolders(options);
        found = batchInputs(options.inputFolder, options.recursive, options.outputFolder);
        if (found.files.empty() && found.unreadable.empty()) {
            err << "filterhost: " << options.inputFolder.string() << ": no images (.tif, .tiff, "
                << ".png, .jpg, .jpeg)\n";
            return kExitFailed;
        }
        filter = prepareFilter(options.run);
        checkGivenKeys(options.run, filter);
        settings = settingsDigest(filter);
        fs::create_directories(options.outputFolder);
        manifest.emplace(options.outputFolder);
    } catch (const std::exception& e) {
        err << "filterhost: " << e.what() << "\n";
        return kExitFailed;
    }
    // A folder that cannot be read costs its files, not the batch.
    for (const auto& [folder, reason] : found.unreadable) {
        err << "filterhost: " << folder.string() << ": cannot be read (" << reason
            << "); its files are skipped\n";
        ++tally.failed;
    }
    const std::vector<fs::path>& inputs = found.files;

    const auto total = static_cast<int32_t>(inputs.size());
    // Files left when the batch was cancelled, the one under way included.
    int32_t notReached = 0;
    std::string count = "/";
    count += std::to_string(total);
    count += "] ";
    // One image after another, each read when its turn comes. Reading the
    // next while the current one is filtered does not pay on two cores, where
    // the engine's row pool already keeps both busy: eight 3-megapixel 8-bit
    // TIFFs took 0.82 s (median of 7) with the read ahead and 0.78 s without,
    // and holding two images at once costs memory besides.
    for (int32_t index = 0; index < total; ++index) {
        const fs::path& input = inputs[static_cast<std::size_t>(index)];
        const fs::path relative = input.lexically_relative(options.inputFolder);
        RunOptions run = options.run;
        run.input = input;
        run.output = options.outputFolder / relative;
        std::string prefix = "filterhost: [";
        prefix += std::to_string(index + 1);
        prefix += count;
        if (terminal.stopRequested()) {
            notReached = total - index;
            break;
        }
        OutputSource source{"", settings};
        try {
            source.input = contentDigest(run.input);
        } catch (const std::exception& e) {
            ++tally.failed;
            err << prefix << e.what() << "; skipped\n";
            continue;
        }
        if (!options.force && manifest->upToDate(run.output, source)) {
            ++tally.skipped;
            out << prefix << input.string() << ": skipped, " << run.output.string()
                << " is up to date\n";
            continue;
        }
        ImageHooks hooks;
        hooks.stopped = [&terminal] { return terminal.stopRequested(); };
        if (options.run.showProgress) {
            hooks.progress = [&terminal, index, total](int32_t done, int32_t steps) {
                if (steps <= 0) return;
                const int64_t within = int64_t{done} * kStepsPerFile / steps;
                terminal.progress(static_cast<int32_t>(index * kStepsPerFile + within),
                                  total * kStepsPerFile);
            };
        }
        hooks.filtered = [&terminal] { terminal.clearBar(); };
        try {
            fs::create_directories(run.output.parent_path());
            checkWritable(run.output);
            checkFolderTakesFile(run.output);
            refuseOverwriting(run.output, run.input, "the input");
            const ImageOutcome outcome = filterImage(run, filter, hooks, err);
            if (!outcome.written) {
                // Stopped, or the editing dialog of a replayed action was cancelled.
                notReached = total - index;
                break;
            }
            manifest->record(run.output, source);
            ++tally.done;
            tally.changed += outcome.changed;
            tally.pixels += outcome.pixels;
            out << prefix << input.string() << " -> " << run.output.string() << ": "
                << describeChanges(outcome.changed, outcome.pixels) << "\n";
            if (outcome.settings) out << prefix << *outcome.settings << "\n";
        } catch (const SettingsError& e) {
            terminal.clearBar();
            err << "filterhost: " << e.what() << "\n";
            ++tally.failed;
            break;
        } catch (const std::exception& e) {
            terminal.clearBar();
            ++tally.failed;
            err << prefix << e.what() << "; skipped\n";
        }
        out.flush();
    }
    terminal.clearBar();
    if (manifest) {
        try {
            manifest->compact();
        } catch (const std::exception& e) {
            // Every line is in the manifest already; only the repeats stay.
            err << "filterhost: " << e.what() << "\n";
        }
    }
    const bool stopped = notReached > 0 || terminal.stopRequested() ||
                         (options.run.stopRequested && options.run.stopRequested());
    printSummary(tally, out);
    if (stopped) {
        err << "filterhost: batch cancelled; " << notReached << " of " << total
            << (total == 1 ? " file" : " files") << " not reached, the one under way not written\n";
        return cancelStatus();
    }
    return tally.failed > 0 ? kExitFailed : 0;
}

}  // namespace filterhost
