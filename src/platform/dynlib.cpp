#include "platform/dynlib.h"

#include <dlfcn.h>

namespace marovan {

bool CDynamicLibrary::Open(const std::filesystem::path& file, std::string& error) {
    Close();
    if (!file.is_absolute()) {
        error = "not an absolute path: " + file.string();
        return false;
    }
    // RTLD_LOCAL: the library's symbols never stand in for ours. RTLD_NOW: a library that cannot
    // resolve its symbols fails here, not in the middle of a game.
    m_pHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_pHandle == nullptr) {
        const char* reason = dlerror();
        error = reason ? reason : "dlopen failed";
        return false;
    }
    return true;
}

void* CDynamicLibrary::Symbol(const char* name) const {
    return m_pHandle == nullptr ? nullptr : dlsym(m_pHandle, name);
}

void CDynamicLibrary::Close() {
    if (m_pHandle != nullptr) dlclose(m_pHandle);
    m_pHandle = nullptr;
}

}  // namespace marovan
