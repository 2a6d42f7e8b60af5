#pragma once
// A shared library opened by its absolute path. Only an absolute path is accepted: a bare name would
// let the loader search LD_LIBRARY_PATH, the system folders or the current directory, where a planted
// file would run with our rights.
#include <filesystem>
#include <string>

namespace marovan {

class CDynamicLibrary {
public:
    CDynamicLibrary() = default;
    ~CDynamicLibrary() { Close(); }
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

    // False, with the loader's reason in `error`, when the path is relative or the file does not load.
    bool Open(const std::filesystem::path& file, std::string& error);
    bool IsOpen() const { return m_pHandle != nullptr; }
    // The address of an exported symbol; null when the library has none of that name.
    void* Symbol(const char* name) const;
    void Close();

private:
    void* m_pHandle = nullptr;
};

}  // namespace marovan
