#pragma once
// Which of Qt's window-system platforms the program runs on, chosen before
// the Qt application is made. The windows rely on what an X server gives a
// client and Wayland does not (placing a window, keeping it on top, a
// window's own transparency), so where an X server is there (DISPLAY; on a
// Wayland desktop that is its Xwayland) the program runs on it. On a
// Wayland-only session it runs on Wayland, with what the compositor allows.
// A platform the user names (QT_QPA_PLATFORM) is kept as it is.
#include <optional>
#include <string>

namespace plat {

// The variables the choice reads; an unset or empty variable is nullopt.
struct TDisplayEnvironment {
    std::optional<std::string> qpaPlatform;    // QT_QPA_PLATFORM
    std::optional<std::string> display;        // DISPLAY
    std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
    std::optional<std::string> sessionType;    // XDG_SESSION_TYPE
};

// The platform to tell Qt, or nullopt to leave the choice as it stands (the
// user's, or Qt's own where there is neither display).
std::optional<std::string> ChooseDisplayPlatform(const TDisplayEnvironment &env);

// Reads the process's environment and sets QT_QPA_PLATFORM to the choice.
// Called once, before the QApplication is made.
void ApplyDisplayChoice();

} // namespace plat
