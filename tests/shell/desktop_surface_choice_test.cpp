/*
 * Checks chooseDesktopSurface over its three inputs: on a plain X server every combination gives
 * the X11 window, while under XWayland a layer shell gives a layer surface, a known desktop type
 * without one gives the X11 window, and anything else gives none.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/desktop_surface_choice.hpp"

namespace glimora {
namespace {

TEST(DesktopSurfaceChoice, UnderXWaylandTheDesignNeverGoesUnmanaged) {
    using enum DesktopSurface;
    // An empty optional stands for a desktop type that is not known.
    const std::optional<bool> unknown;
    // A plain X server: always our window, desktop-typed or unmanaged (i3) as
    // the window manager allows.
    for (const std::optional<bool> desktopType : {std::optional<bool>(true), std::optional<bool>(false), unknown})
        for (const bool layerShell : {false, true})
            EXPECT_EQ(chooseDesktopSurface({false, desktopType, layerShell}), x11Window);
    const struct {
        std::optional<bool> desktopType;
        bool layerShell;
        DesktopSurface chosen;
    } underXWayland[] = {
        {false, true, layerSurface},  // sway
        {true, true, layerSurface},   // KWin
        {unknown, true, layerSurface},
        {true, false, x11Window},     // GNOME
        {false, false, none},         // weston
        {unknown, false, none},
    };
    // The streamed values name the failing row, and an unknown desktop type prints as -1.
    for (const auto& session : underXWayland)
        EXPECT_EQ(chooseDesktopSurface({true, session.desktopType, session.layerShell}), session.chosen)
            << "desktop type " << (session.desktopType ? int(*session.desktopType) : -1) << ", layer shell "
            << session.layerShell;
}

}  // namespace
}  // namespace glimora
