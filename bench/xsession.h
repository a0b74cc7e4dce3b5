#pragma once

// What the benchmarks that act as a member on their Xvfb share: finding a process's
// windows, iconifying one, and tapping and typing on it as fingers and a keyboard would,
// down to a whole typed sign-in against the dev service.

#include "bench/benchprocess.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace xsession {

using namespace std::chrono_literals;

/// The app's logical screen, as korvane shows it by default.
constexpr int kScreenWidth = 375;
constexpr int kScreenHeight = 667;

/// An X connection to the benchmark's display, for finding a process's windows and giving
/// them what a member's fingers and keyboard would.
class XDisplay final
{
public:
    explicit XDisplay(const std::string &name)
        : m_connection(xcb_connect(name.c_str(), nullptr))
    {
    }
    ~XDisplay() { xcb_disconnect(m_connection); }
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }

    /// The mapped top-level windows of process @p pid.
    std::vector<xcb_window_t> windows(pid_t pid)
    {
        std::vector<xcb_window_t> found;
        const xcb_atom_t netWmPid = atom("_NET_WM_PID");
        if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root()), nullptr)) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                const xcb_window_t window = children[i];
                xcb_get_property_reply_t *property = xcb_get_property_reply(
                    m_connection, xcb_get_property(m_connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                const bool ours = property && xcb_get_property_value_length(property) == 4
                                  && *static_cast<const std::uint32_t *>(xcb_get_property_value(property)) == std::uint32_t(pid);
                free(property);
                xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
                const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                free(attributes);
                if (ours && mapped)
                    found.push_back(window);
            }
            free(tree);
        }
        return found;
    }

    /// Makes @p window iconic as a window manager does it (WM_STATE Iconic, then unmapped).
    void iconify(xcb_window_t window)
    {
        const xcb_atom_t wmState = atom("WM_STATE");
        const std::uint32_t iconic[] = {3 /* IconicState */, XCB_WINDOW_NONE};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, iconic);
        xcb_unmap_window(m_connection, window);
        xcb_flush(m_connection);
    }

    /// A press and a release of the first button at (@p x, @p y) of @p window.
    void tap(xcb_window_t window, int x, int y)
    {
        for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
            xcb_button_press_event_t event{};
            event.response_type = type;
            event.detail = 1;
            event.time = XCB_CURRENT_TIME;
            event.root = root();
            event.event = window;
            event.child = XCB_WINDOW_NONE;
            event.root_x = std::int16_t(x);
            event.root_y = std::int16_t(y);
            event.event_x = std::int16_t(x);
            event.event_y = std::int16_t(y);
            event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
            event.same_screen = 1;
            xcb_send_event(m_connection, 0, window,
                           type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                           reinterpret_cast<const char *>(&event));
        }
        xcb_flush(m_connection);
    }

    /// Presses and releases the keys of @p keysyms (lower-case Latin letters, digits, Return)
    /// on @p window; false when the keyboard has no key for one of them.
    bool type(xcb_window_t window, const std::vector<std::uint32_t> &keysyms)
    {
        for (const std::uint32_t keysym : keysyms) {
            const std::uint8_t code = keycode(keysym);
            if (code == 0)
                return false;
            for (const std::uint8_t kind : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
                xcb_key_press_event_t event{};
                event.response_type = kind;
                event.detail = code;
                event.time = XCB_CURRENT_TIME;
                event.root = root();
                event.event = window;
                event.child = XCB_WINDOW_NONE;
                event.same_screen = 1;
                xcb_send_event(m_connection, 0, window,
                               kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                               reinterpret_cast<const char *>(&event));
            }
            xcb_flush(m_connection);
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

private:
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }

    /// The key whose unshifted symbol is @p keysym, 0 when none.
    std::uint8_t keycode(std::uint32_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)), nullptr);
        std::uint8_t found = 0;
        if (mapping) {
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
            for (int i = 0; i < count && found == 0; ++i) {
                if (syms[i * mapping->keysyms_per_keycode] == keysym)
                    found = std::uint8_t(setup->min_keycode + i);
            }
            free(mapping);
        }
        return found;
    }

    xcb_connection_t *m_connection;
};

/// The keysyms that type @p text (lower-case Latin letters and digits: their keysyms are
/// their ASCII codes), then Return when @p enter.
inline std::vector<std::uint32_t> keysFor(const std::string &text, bool enter)
{
    std::vector<std::uint32_t> keys(text.begin(), text.end());
    if (enter)
        keys.push_back(0xff0d); // Return
    return keys;
}

/// Where a member taps on the login screen and on the consent alert, in the window's points
/// (the default 375 x 667 screen).
constexpr int kNameFieldY = 272;
constexpr int kPasswordFieldY = 328;
constexpr int kConsentAcceptX = 250;
constexpr int kConsentAcceptY = 372;

/// Whether the file at @p path holds @p text (false when it cannot be read).
inline bool fileHolds(const std::string &path, const std::string &text)
{
    std::ifstream file(path);
    std::stringstream held;
    held << file.rdbuf();
    return held.str().find(text) != std::string::npos;
}

/// Signs in on the login screen in @p window as a member does: taps the name field, types a
/// name the dev service knows, taps the password field, types the password and Return, then
/// accepts the data consent when home shows it. @p gone says the program has ended. An error
/// text, empty when home was reached with the consent taken (written into @p home's settings).
inline std::string signIn(XDisplay &x, xcb_window_t window, const benchprocess::Home &home, const std::function<bool()> &gone)
{
    x.tap(window, kScreenWidth / 2, kNameFieldY);
    std::this_thread::sleep_for(300ms);
    if (!x.type(window, keysFor("walker", false)))
        return "the keyboard has no keys for the login name";
    x.tap(window, kScreenWidth / 2, kPasswordFieldY);
    std::this_thread::sleep_for(300ms);
    x.type(window, keysFor("steps2026", true));
    // The consent is asked once home shows; it is written to the settings once accepted.
    const std::string settings = home.dir.path().toStdString() + "/data/korvane/settings.ini";
    const auto consented = [&settings] { return fileHolds(settings, "isObtainUserPrivacy=true"); };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!consented() && std::chrono::steady_clock::now() < deadline && !gone()) {
        std::this_thread::sleep_for(1s);
        x.tap(window, kConsentAcceptX, kConsentAcceptY);
    }
    return consented() ? std::string() : std::string("the typed sign-in did not reach home with the consent taken");
}

} // namespace xsession
