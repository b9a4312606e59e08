// What the tests of glimora under window managers that would misplace or
// frame its windows share (each *_x11_test.cpp names its own window manager):
// the capsule hangs at the top centre of the screen, below the bars' struts,
// in no frame; the design covers the screen exactly, in no frame; a program's
// window goes between them.
#pragma once

#include "tests/shell/x11_harness.hpp"

namespace glimora::x11test {

class CapsulePlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(x11.display(), nullptr) << "run under Xvfb";
        ASSERT_EQ(x11.image().size(), QSize(1920, 1080)) << "this test runs under Xvfb at 1920x1080";
        ASSERT_NO_FATAL_FAILURE(glimora.start(x11, "top"));
    }
    void TearDown() override {
        glimora.stop(x11);
        for (const Window window : programs) XDestroyWindow(x11.display(), window);
        XSync(x11.display(), False);
    }

    // The lowest edge of the top struts that the bars on screen declare.
    int barsBottom() const {
        int bottom = 0;
        for (const Window window : x11.rootChildren()) {
            if (!x11.isViewable(window)) continue;
            const auto strut = x11.property(window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL);
            if (strut.size() == 12) bottom = std::max(bottom, int(strut[2]));
        }
        return bottom;
    }

    // The capsule, 320 by 28, at the top centre below the bars, and the
    // design over the whole screen, each in no frame of the window manager;
    // a program between them once there is one.
    void expectPlaced(const std::string& step, Window program = 0) {
        SCOPED_TRACE(step);
        const Frame capsule{800, barsBottom(), 320, 28};
        // Found again: a window the window manager cannot keep comes back as
        // a new one that it does not manage.
        EXPECT_TRUE(waitUntil([&] {
            glimora.panel = x11.findNamed("Glimora Notch");
            desktop = x11.findNamed("Glimora Desktop");
            // A window made again has its place before it is mapped.
            return x11.frame(glimora.panel) == capsule && x11.isViewable(glimora.panel);
        }, std::chrono::seconds(5))) << "the capsule is at " << x11.frame(glimora.panel) << ", not " << capsule
                                     << (x11.isViewable(glimora.panel) ? "" : ", and not shown");
        EXPECT_EQ(x11.frame(x11.topLevelOf(glimora.panel)), capsule) << "the capsule is framed";
        const Frame screen{0, 0, 1920, 1080};
        EXPECT_EQ(x11.frame(desktop), screen);
        EXPECT_EQ(x11.frame(x11.topLevelOf(desktop)), screen) << "the design is framed";
        EXPECT_TRUE(x11.isViewable(desktop));
        EXPECT_TRUE(waitUntil([&] { return x11.stackIndex(desktop) < x11.stackIndex(glimora.panel); },
                              std::chrono::seconds(5)))
            << "the capsule is under the design";
        if (!program) return;
        EXPECT_TRUE(waitUntil([&] { return x11.stackIndex(desktop) < x11.stackIndex(program) &&
                                           x11.stackIndex(program) < x11.stackIndex(glimora.panel); },
                              std::chrono::seconds(5)))
            << "from the bottom: the design at " << x11.stackIndex(desktop) << ", the program at "
            << x11.stackIndex(program) << ", the capsule at " << x11.stackIndex(glimora.panel);
    }

    Window program() {
        programs.push_back(x11.mapOtherWindow({300, 300, 600, 400}));
        return programs.back();
    }

    X11 x11;
    GlimoraProcess glimora;
    Window desktop = 0;
    std::vector<Window> programs;
};

}  // namespace glimora::x11test
