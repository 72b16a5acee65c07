#pragma once

// An xcb reply owned until it goes out of scope (xcb hands replies over to be freed).

#include <cstdlib>
#include <memory>

namespace larkspan::platform {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

} // namespace larkspan::platform
