#pragma once

#include <cstdlib>
#include <xcb/xcb.h>

namespace larkspan::testing {

// Whether the X server holds any key down right now, on any keyboard.
inline bool anyKeyDown(xcb_connection_t* connection)
{
    auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    bool down = false;
    for (int i = 0; keymap && i < 32; ++i)
        down = down || keymap->keys[i] != 0;
    std::free(keymap);
    return down;
}

} // namespace larkspan::testing
