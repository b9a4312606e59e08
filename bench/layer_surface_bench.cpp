// The desktop on a Wayland layer surface against the desktop window on X11,
// in the same run: the default design animating at 1920x1080, share of a
// core (the process's CPU time over five seconds of wall time) and frames
// drawn a second, and the layer surface's share over the window's. Run it
// inside a sway session, whose WAYLAND_DISPLAY and DISPLAY (its XWayland) it
// takes: the README's benchmark section has the command.
#include "bench/shell_bench.hpp"

#include <QElapsedTimer>

#include <memory>

#include "platform/wayland/wayland_connection.hpp"
#include "views/live_frame_view.hpp"
#include "views/wallpaper_canvas_view.hpp"
#include "windows/wallpaper_layer_surface_controller.hpp"

namespace {

using namespace glimora;
using namespace glimora::bench;

double windowShare = 0;

int framesDrawn(const WallpaperWindowController& controller) {
    const auto* canvas = qobject_cast<const WallpaperCanvasView*>(controller.contentView());
    const auto* view = canvas ? qobject_cast<const LiveFrameView*>(canvas->currentView()) : nullptr;
    return view ? view->framesDrawn() : 0;
}

void measure(benchmark::State& state, bool onLayerSurface) {
    auto model = makeModel();
    std::unique_ptr<WallpaperWindowController> controller;
    if (onLayerSurface) {
        auto connection = WaylandConnection::open();
        if (!connection || !connection->layerShell()) {
            state.SkipWithError("no Wayland compositor with a layer shell: run it inside sway");
            return;
        }
        controller = std::make_unique<WallpaperLayerSurfaceController>(model, std::move(connection));
    } else {
        controller = std::make_unique<WallpaperWindowController>(model);
    }
    controller->show();
    if (!model->animationPlaying()) model->toggleAnimation();
    // The first frames and the mapping settle before the measure.
    runEventLoopFor(1000);

    const double seconds = 5;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        const int framesBefore = framesDrawn(*controller);
        QElapsedTimer wall;
        wall.start();
        runEventLoopFor(int(seconds * 1000));
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double share = 100.0 * (cpuSeconds() - cpuBefore) / elapsed;
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent_of_core"] = share;
        state.counters["frames_per_second"] = double(framesDrawn(*controller) - framesBefore) / elapsed;
        if (!onLayerSurface) windowShare = share;
        if (onLayerSurface && windowShare > 0) state.counters["share_vs_x11_window"] = share / windowShare;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The window first: the layer surface's row divides by its share.
    for (const bool onLayerSurface : {false, true}) {
        benchmark::RegisterBenchmark(onLayerSurface ? "BM_DesktopLayerSurface" : "BM_DesktopX11Window",
                                     [onLayerSurface](benchmark::State& state) { measure(state, onLayerSurface); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    return runShellBenchmarks(argc, argv);
}
