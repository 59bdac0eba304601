// The window-system platform chosen at start: the user's is kept, an X server
// is preferred wherever there is one (Xwayland on a Wayland desktop), and a
// Wayland-only session runs on Wayland.
#include "platform/gui/DisplayChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

using namespace plat;

namespace {

using Opt = std::optional<std::string>;

struct Case {
    const char *name;
    TDisplayEnvironment env;
    Opt platform;
};

const Case kCases[] = {
    // As GNOME on Wayland starts a program: Xwayland beside the compositor.
    {"GnomeWaylandWithXwayland", {{}, ":0", "wayland-0", "wayland"}, "xcb"},
    {"WaylandOnly", {{}, {}, "wayland-0", "wayland"}, "wayland"},
    {"WaylandSocketWithoutSessionType", {{}, {}, "wayland-1", {}}, "wayland"},
    {"WaylandSessionOnTheDefaultSocket", {{}, {}, {}, "wayland"}, "wayland"},
    {"X11Session", {{}, ":1", {}, "x11"}, "xcb"},
    {"XServerWithoutSessionType", {{}, ":99", {}, {}}, "xcb"},
    // Nothing to show on: Qt's own choice, and its own message.
    {"NoDisplayAtAll", {{}, {}, {}, "tty"}, {}},
    // The user's word stands, also where it differs from the choice.
    {"UserWaylandBesideX", {"wayland", ":0", "wayland-0", "wayland"}, {}},
    {"UserXcbOnWaylandOnly", {"xcb", {}, "wayland-0", "wayland"}, {}},
    {"UserOffscreen", {"offscreen", ":0", {}, "x11"}, {}},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class DisplayChoice : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayChoice, ChoosesThePlatform) { EXPECT_EQ(ChooseDisplayPlatform(GetParam().env), GetParam().platform); }

INSTANTIATE_TEST_SUITE_P(Environments, DisplayChoice, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

// Sets the four variables for its life (nullopt unsets one) and puts the
// process's own back after.
class EnvironmentScope {
public:
    explicit EnvironmentScope(const TDisplayEnvironment &env)
    {
        for (const auto &[name, value] : Pairs(env)) {
            const char *old = std::getenv(name);
            saved_.emplace_back(name, old ? Opt(old) : Opt());
            Set(name, value);
        }
    }
    ~EnvironmentScope()
    {
        for (const auto &[name, value] : saved_)
            Set(name, value);
    }
    static Opt Get(const char *name)
    {
        const char *v = std::getenv(name);
        return v ? Opt(v) : Opt();
    }

private:
    static std::vector<std::pair<const char *, Opt>> Pairs(const TDisplayEnvironment &env)
    {
        return {{"QT_QPA_PLATFORM", env.qpaPlatform},
                {"DISPLAY", env.display},
                {"WAYLAND_DISPLAY", env.waylandDisplay},
                {"XDG_SESSION_TYPE", env.sessionType}};
    }
    static void Set(const char *name, const Opt &value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::vector<std::pair<const char *, Opt>> saved_;
};

// The choice reaches Qt through the process's environment; the user's
// platform is left exactly as it was (an empty one is none, as for Qt).
TEST(DisplayChoiceApplied, SetsQtsPlatformVariableOrLeavesTheUsers)
{
    struct Row {
        TDisplayEnvironment env;
        Opt after;
    };
    const Row rows[] = {
        {{{}, ":0", "wayland-0", "wayland"}, "xcb"},
        {{{}, {}, "wayland-0", "wayland"}, "wayland"},
        {{{}, {}, {}, {}}, {}},
        {{"wayland", ":0", "wayland-0", "wayland"}, "wayland"},
        {{"", ":0", "wayland-0", "wayland"}, "xcb"},
    };
    for (const Row &row : rows) {
        EnvironmentScope scope(row.env);
        ApplyDisplayChoice();
        EXPECT_EQ(EnvironmentScope::Get("QT_QPA_PLATFORM"), row.after)
            << "DISPLAY=" << row.env.display.value_or("(unset)")
            << " WAYLAND_DISPLAY=" << row.env.waylandDisplay.value_or("(unset)")
            << " QT_QPA_PLATFORM=" << row.env.qpaPlatform.value_or("(unset)");
    }
}

} // namespace
