#pragma once

#include <memory>

namespace cinavo {

// Calls the C library's release function for a handle; the owner of every C handle the host keeps.
template <auto Release> struct Releaser {
    template <class T> void operator()(T* handle) const { Release(handle); }
};

template <class T, auto Release> using UniqueHandle = std::unique_ptr<T, Releaser<Release>>;

} // namespace cinavo
