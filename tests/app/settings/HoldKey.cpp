// Holds one key combination on the X server's root window, as another application's global
// shortcut would: hold_key <keysym> <modifier mask>. Prints "held" once the grab stands and
// keeps it until it is ended.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Walks the server's whole keyboard mapping and takes the first keycode that carries the keysym in
// any column, so a keysym on a shifted level is found too. Returns 0 if the mapping cannot be read
// or no key matches; X keycodes start at 8.
static xcb_keycode_t keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Both ends count: a range of 8 to 255 gives 248 keycodes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), NULL);
    if (!mapping) return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t found = 0;
    for (int code = 0; code < count && !found; ++code)
        for (int column = 0; column < mapping->keysyms_per_keycode; ++column)
            if (symbols[code * mapping->keysyms_per_keycode + column] == keysym) {
                found = (xcb_keycode_t)(setup->min_keycode + code);
                break;
            }
    // The symbols point into this reply, so it is freed after the search.
    free(mapping);
    return found;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const xcb_keysym_t keysym = (xcb_keysym_t)strtoul(argv[1], NULL, 0);
    const uint16_t mask = (uint16_t)strtoul(argv[2], NULL, 0);
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_keycode_t code = keycodeOf(connection, keysym);
    if (!code) return 1;
    // The checked request waits for the server's verdict, so a combination another client already
    // holds ends here with 1.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_grab_key_checked(connection, 1, root, mask, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) return 1;
    printf("held\n");
    // Into a pipe stdout is buffered, and pause() would keep the line from its reader.
    fflush(stdout);
    for (;;) pause();
}
