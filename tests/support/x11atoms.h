// X atoms and selection owners as a test asks for them, on a connection of its own.
#pragma once

#include "platform/x11/xcbpointers.h"

namespace tavik::test {

using tavik::internAtom;

// The window that owns `selection` now, XCB_NONE when none does.
inline xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

inline xcb_window_t selectionOwner(xcb_connection_t *connection, const char *selection)
{
    const xcb_atom_t atom = internAtom(connection, selection);
    return atom == XCB_ATOM_NONE ? xcb_window_t(XCB_NONE) : selectionOwner(connection, atom);
}

} // namespace tavik::test
