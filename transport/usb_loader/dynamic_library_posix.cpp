/*
 * Loads the usb library with dlopen, trying the folder of this code's own library first and then
 * the bare name on the search path; the handle is closed with dlclose when dropped.
 */
#include "transport/usb_loader/dynamic_library.h"

#include <dlfcn.h>

#include <string>

namespace reader::transport {

namespace {

constexpr const char* kUsbLibrary = "usb.so";

// The folder of the library that holds this code, with its trailing slash; empty when unknown.
std::string ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&loadUsbLibrary), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    // For a/b/lib.so this gives a/b/; a path with no slash gives an empty folder, which skips the
    // first try.
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

}  // namespace

LoadedLibrary::~LoadedLibrary()
{
    if (handle_) dlclose(handle_);
}

void* LoadedLibrary::procedure(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

LoadedLibrary loadUsbLibrary()
{
    std::string folder = ownFolder();
    if (!folder.empty()) {
        // RTLD_NOW resolves every symbol at load, so an incomplete library fails here instead of
        // at a later call.
        if (void* beside = dlopen((folder + kUsbLibrary).c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return LoadedLibrary(beside);
        }
    }
    return LoadedLibrary(dlopen(kUsbLibrary, RTLD_NOW | RTLD_LOCAL));
}

}  // namespace reader::transport
