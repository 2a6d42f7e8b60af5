#include "platform/filebytes.h"

#include <algorithm>

#include "platform/strformat.h"

namespace marovan {

namespace {

FilePtr Open(const std::string& name, std::string* error) {
    FilePtr f(std::fopen(name.c_str(), "rb"));
    if (!f && error) *error = Format("%sが開けません", name.c_str());
    return f;
}

// Reads until `max` bytes are in or the stream ends. False on a read error.
bool ReadAtMost(std::FILE* stream, size_t max, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    while (bytes.size() < max) {
        const size_t want = std::min(sizeof buffer, max - bytes.size());
        const size_t n = std::fread(buffer, 1, want, stream);
        bytes.append(buffer, n);
        if (n < want) return !std::ferror(stream);
    }
    return true;
}

std::string CannotRead(std::string_view name) {
    return Format("%.*sが読めません", static_cast<int>(name.size()), name.data());
}

}  // namespace

bool ReadStreamBytes(std::FILE* stream, std::string_view name, size_t limit, std::string& bytes,
                     std::string* error) {
    // One byte past the limit tells a file that goes on from one that ends there.
    if (!ReadAtMost(stream, limit + 1, bytes)) {
        if (error) *error = CannotRead(name);
        return false;
    }
    if (bytes.size() > limit) {
        bytes.clear();
        if (error)
            *error = Format("%.*sは%zuバイトを超えるため読み込みません", static_cast<int>(name.size()),
                            name.data(), limit);
        return false;
    }
    return true;
}

bool ReadFileBytes(const std::filesystem::path& path, size_t limit, std::string& bytes, std::string* error) {
    const std::string name = path.string();
    const FilePtr f = Open(name, error);
    return f && ReadStreamBytes(f.get(), name, limit, bytes, error);
}

bool ReadFileHead(const std::filesystem::path& path, size_t limit, std::string& bytes, std::string* error) {
    const std::string name = path.string();
    const FilePtr f = Open(name, error);
    if (!f) return false;
    if (!ReadAtMost(f.get(), limit, bytes)) {
        if (error) *error = CannotRead(name);
        return false;
    }
    return true;
}

}  // namespace marovan
