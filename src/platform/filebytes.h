#pragma once
// Every file the program reads comes in through here, with a limit: a device, a pipe or a link to one
// (/dev/zero, /dev/urandom) is read only up to the limit, never until memory runs out.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace marovan {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Text files: game records, settings, positions. The longest record (3000 moves with comments) is a
// few hundred kilobytes.
inline constexpr size_t kTextFileLimit = size_t{16} << 20;

// Writes `bytes` as the whole of `path`: into a new file beside it, flushed to the disk and renamed
// over the old one, so that a crash or a full disk mid-write leaves the old file as it was. A link is
// followed (its target is replaced); the mode of an old file is kept. False with a message in *error.
bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes, std::string* error);

// The whole file. A file with more than `limit` bytes is refused: false with a message in *error.
bool ReadFileBytes(const std::filesystem::path& path, size_t limit, std::string& bytes, std::string* error);
// The first `limit` bytes at most; what follows is not read (files of a fixed size).
bool ReadFileHead(const std::filesystem::path& path, size_t limit, std::string& bytes, std::string* error);
// An open stream to its end (standard input), refused the same way; `name` is for the message.
bool ReadStreamBytes(std::FILE* stream, std::string_view name, size_t limit, std::string& bytes,
                     std::string* error);

}  // namespace marovan
