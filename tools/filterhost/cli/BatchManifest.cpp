// SPDX-License-Identifier: MIT
#include "cli/BatchManifest.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "HostError.h"
#include "util/SafeWrite.h"

namespace fs = std::filesystem;

namespace filterhost {

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3u;
constexpr std::size_t kReadChunk = std::size_t{1} << 20;
constexpr const char* kHeader = "filterhost batch 1";

}  // namespace

// FNV-1a over 8-byte words: a 100 MB scan is digested in a fraction of the
// time it takes to filter it.
void Digest::add(std::string_view bytes) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        state_ = (state_ ^ word) * kFnvPrime;
    }
    for (; at < bytes.size(); ++at)
        state_ = (state_ ^ static_cast<unsigned char>(bytes[at])) * kFnvPrime;
    length_ += bytes.size();
}

void Digest::addFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError(path.string() + ": cannot be read");
    std::string chunk(kReadChunk, '\0');
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        add(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) throw HostError(path.string() + ": cannot be read");
    // Parts of different lengths must not run together into one digest.
    add(std::to_string(length_) + "\n");
}

std::string Digest::hex() const {
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(state_));
    return text.data();
}

BatchManifest::BatchManifest(fs::path outputFolder) : folder_(std::move(outputFolder)) {
    std::ifstream in(folder_ / kFileName, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return;
    // One output a line: settings digest, input digest, path in the folder. A
    // later line for the same path replaces an earlier one. A last line without
    // its end was cut off by a crash while it was appended: it is not taken,
    // and the next record writes the file anew rather than append to it.
    std::size_t lineEnd = line.size() + 1;
    while (std::getline(lines, line)) {
        lineEnd += line.size() + 1;
        if (lineEnd > text.size()) return;
        std::istringstream fields(line);
        OutputSource source;
        if (!(fields >> source.settings >> source.input)) return;
        std::string name;
        fields.get();  // the space before the path
        std::getline(fields, name);
        if (name.empty()) return;
        entries_[name] = source;
        ++lines_;
    }
    appendable_ = true;
}

std::string BatchManifest::keyOf(const fs::path& output) const {
    return output.lexically_relative(folder_).generic_string();
}

bool BatchManifest::upToDate(const fs::path& output, const OutputSource& source) const {
    std::error_code error;
    if (!fs::is_regular_file(output, error)) return false;
    const auto found = entries_.find(keyOf(output));
    return found != entries_.end() && found->second == source;
}

void BatchManifest::record(const fs::path& output, const OutputSource& source) {
    const std::string key = keyOf(output);
    // A name the line format cannot hold is simply not remembered: that output
    // is made again next time.
    if (key.find('\n') != std::string::npos || key.find('\r') != std::string::npos) return;
    entries_[key] = source;
    if (!appendable_) {
        rewrite();
        return;
    }
    // One line appended per output: a batch of many files writes each line
    // once, not the whole manifest again after every file.
    std::ofstream out(folder_ / kFileName, std::ios::binary | std::ios::app);
    out << source.settings << ' ' << source.input << ' ' << key << '\n';
    out.flush();
    if (!out)
        throw std::system_error(errno, std::generic_category(),
                                "cannot write " + (folder_ / kFileName).string());
    ++lines_;
}

void BatchManifest::compact() {
    if (lines_ > entries_.size()) rewrite();
}

void BatchManifest::rewrite() {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [name, made] : entries_)
        text += made.settings + " " + made.input + " " + name + "\n";
    nelvo::util::SafeWrite file(folder_ / kFileName);
    file.write(text);
    file.commit();
    lines_ = entries_.size();
    appendable_ = true;
}

}  // namespace filterhost
