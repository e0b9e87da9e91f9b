// X atoms and selection owners as a test asks for them, on a connection of its own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavik::test {

// The atom called `name`, XCB_NONE when the server gives none.
inline xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window that owns `selection` now, XCB_NONE when none does.
inline xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

inline xcb_window_t selectionOwner(xcb_connection_t *connection, const char *selection)
{
    const xcb_atom_t atom = internAtom(connection, selection);
    return atom == XCB_ATOM_NONE ? xcb_window_t(XCB_NONE) : selectionOwner(connection, atom);
}

} // namespace tavik::test
