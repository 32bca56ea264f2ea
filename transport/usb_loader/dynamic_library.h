// The usb library, loaded by name for one exchange and freed when the handle goes.
#pragma once

namespace reader::transport {

class LoadedLibrary {
public:
    LoadedLibrary() = default;
    explicit LoadedLibrary(void* handle) : handle_(handle) {}
    ~LoadedLibrary();
    LoadedLibrary(LoadedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    LoadedLibrary& operator=(LoadedLibrary&&) = delete;
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The address of an exported procedure, or null.
    void* procedure(const char* name) const;

private:
    void* handle_ = nullptr;
};

// Loads the usb library: on Linux usb.so, looked for next to this library first and then on
// the usual search path; on Windows "USB.dll" by the system's search. Not loaded: null handle.
LoadedLibrary loadUsbLibrary();

}  // namespace reader::transport
