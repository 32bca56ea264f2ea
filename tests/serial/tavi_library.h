// Loads the built libtavi.so the way a host program does and reaches its exports by name.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <dlfcn.h>

namespace tavi_test {

class TaviLibrary {
public:
    explicit TaviLibrary(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    }
    ~TaviLibrary()
    {
        if (handle_) ::dlclose(handle_);
    }
    TaviLibrary(const TaviLibrary&) = delete;
    TaviLibrary& operator=(const TaviLibrary&) = delete;

    template <class Signature>
    Signature* fn(const char* name) const
    {
        void* symbol = ::dlsym(handle_, name);
        if (!symbol) throw std::runtime_error(std::string("no export ") + name);
        return reinterpret_cast<Signature*>(symbol);
    }

private:
    void* handle_;
};

// The library of the build tree, loaded once per process.
inline TaviLibrary& tavi()
{
    static TaviLibrary library(TAVI_LIBRARY);
    return library;
}

// A private copy of the library, loaded on its own: fresh module state, and an entry
// routine that runs in the current directory of the moment.
class PrivateTavi {
public:
    explicit PrivateTavi(const std::filesystem::path& dir)
        : copy_(copyInto(dir)), library_(copy_.string())
    {
    }
    TaviLibrary& operator*() { return library_; }
    TaviLibrary* operator->() { return &library_; }

private:
    static std::filesystem::path copyInto(const std::filesystem::path& dir)
    {
        auto target = dir / "libtavi-copy.so";
        std::filesystem::copy_file(TAVI_LIBRARY, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    std::filesystem::path copy_;
    TaviLibrary library_;
};

}  // namespace tavi_test
