/*
 * Picks Qt's display platform from the environment before Qt starts. An explicit QT_QPA_PLATFORM
 * is left alone; otherwise DISPLAY picks xcb, a Wayland socket or session picks wayland, and that
 * choice is written to QT_QPA_PLATFORM.
 */
#include "platform/gui/DisplayChoice.h"

#include <cstdlib>

namespace plat {

namespace {

std::optional<std::string> Variable(const char *name)
{
    const char *v = std::getenv(name);
    // An unset and an empty variable both count as absent.
    if (!v || !*v)
        return std::nullopt;
    return std::string(v);
}

} // namespace

std::optional<std::string> ChooseDisplayPlatform(const TDisplayEnvironment &env)
{
    if (env.qpaPlatform)
        return std::nullopt;
    if (env.display)
        return "xcb";
    // Without WAYLAND_DISPLAY a Wayland client connects to the session's
    // default socket.
    if (env.waylandDisplay || env.sessionType == "wayland")
        return "wayland";
    return std::nullopt;
}

void ApplyDisplayChoice()
{
    const TDisplayEnvironment env{Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
                                  Variable("XDG_SESSION_TYPE")};
    // With no choice, the environment stays untouched.
    if (const auto platform = ChooseDisplayPlatform(env))
        setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
}

} // namespace plat
