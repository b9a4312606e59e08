/*
 * Shows one of four drawings in a stacked layout (the live canvas, the grain gradient, the pixel
 * animation or the shader material) as the model's canvas inputs call for, and decides when each
 * draws. choose() is the hub: it derives the content from the model, makes or drops the material
 * view, switches the stack, asks for a frame and starts or stops the frame timer. redrawCurrent()
 * emits frameWanted and invalidates the current view, or, while covered, only sets
 * redrawWhenShown_, which setCovered(false) consumes. content_ and covered_ are the state every
 * path reads.
 */
#include "views/wallpaper_canvas_view.hpp"

#include <QStackedLayout>
#include <QTimer>

#include <cmath>

#include "platform/qt/desktop_motion_setting.hpp"
#include "views/animated_pixel_gradient_view.hpp"
#include "views/live_canvas_view.hpp"
#include "views/procedural_gradient_view.hpp"
#include "views/shader_material_view.hpp"
#include "state/desktop_canvas_inputs.hpp"

namespace glimora {

namespace {

// Whole milliseconds, rounded up: never sooner than one frame interval.
const int frameIntervalMs = int(std::ceil(canvasFrameInterval * 1000));

}  // namespace

// Passes followDesktop as true, so the constructor below connects to the desktop setting's
// changes.
WallpaperCanvasView::WallpaperCanvasView(NotchViewModel& model, QWidget* parent)
    : WallpaperCanvasView(model, DesktopMotionSetting::shared().reduceMotion(), true, parent) {}

WallpaperCanvasView::WallpaperCanvasView(NotchViewModel& model, bool reduceMotion, QWidget* parent)
    : WallpaperCanvasView(model, reduceMotion, false, parent) {}

WallpaperCanvasView::WallpaperCanvasView(NotchViewModel& model, bool reduceMotion, bool followDesktop,
                                         QWidget* parent)
    : QWidget(parent),
      model_(model),
      bridge_(new NotchViewModelBridge(model, this)),
      stack_(new QStackedLayout(this)),
      canvas_(new LiveCanvasView(model, this)),
      gradient_(new ProceduralGradientView(model, this)),
      animation_(new AnimatedPixelGradientView(model, this)),
      frameTimer_(new QTimer(this)),
      reduceMotion_(reduceMotion),
      followsDesktop_(followDesktop) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(canvas_);
    stack_->addWidget(gradient_);
    stack_->addWidget(animation_);
    frameTimer_->setTimerType(Qt::PreciseTimer);
    // The interval is whole milliseconds rounded up: a frame interval of 1/30 s, about 33.3 ms,
    // becomes 34.
    frameTimer_->setInterval(frameIntervalMs);
    connect(frameTimer_, &QTimer::timeout, this, &WallpaperCanvasView::tick);
    connect(bridge_, &NotchViewModelBridge::changed, this, &WallpaperCanvasView::modelChanged);
    if (followDesktop) {
        connect(&DesktopMotionSetting::shared(), &DesktopMotionSetting::changed, this, [this](bool reduce) {
            // followsDesktop_ is checked here because setReduceMotion() turns following off while
            // this connection stays.
            if (!followsDesktop_ || reduce == reduceMotion_) return;
            reduceMotion_ = reduce;
            choose(false);
        });
    }
    // The first choice always draws, whatever the content turns out to be.
    choose(true);
}

WallpaperCanvasView::~WallpaperCanvasView() = default;

void WallpaperCanvasView::setReduceMotion(bool reduceMotion) {
    // Any explicit call stops following the desktop, even one with the value already set.
    followsDesktop_ = false;
    if (reduceMotion == reduceMotion_) return;
    reduceMotion_ = reduceMotion;
    choose(false);
}

bool WallpaperCanvasView::isAnimating() const { return frameTimer_->isActive(); }

void WallpaperCanvasView::setCovered(bool covered) {
    if (covered == covered_) return;
    covered_ = covered;
    // The material view is not a LiveFrameView and is not suspended here; tick() is the one that
    // drives it on the clock.
    for (LiveFrameView* view : {static_cast<LiveFrameView*>(canvas_), static_cast<LiveFrameView*>(gradient_),
                                static_cast<LiveFrameView*>(animation_)})
        view->setSuspended(covered_);
    if (covered_) {
        frameTimer_->stop();
        return;
    }
    // Whatever ran on the clock moved on meanwhile: its current frame now.
    const bool animate = canvasRedrawsWithClock(canvasInputs(model_, reduceMotion_));
    if (animate || redrawWhenShown_) redrawCurrent();
    if (animate) frameTimer_->start();
}

QRegion WallpaperCanvasView::drawAhead() {
    // Activating the layout gives the current view its geometry now, so a view never shown draws
    // at its laid-out size; the region it returns is in its own points, translated here into this
    // view's.
    stack_->activate();
    if (auto* view = qobject_cast<LiveFrameView*>(currentView())) return view->drawAhead().translated(view->pos());
    // The material draws only when painted, so all of the view is reported as changed.
    return covered_ ? QRegion() : QRegion(rect());
}

void WallpaperCanvasView::setPixelRatio(qreal ratio) {
    for (LiveFrameView* view : {static_cast<LiveFrameView*>(canvas_), static_cast<LiveFrameView*>(gradient_),
                                static_cast<LiveFrameView*>(animation_)})
        view->setPixelRatio(ratio);
}

void WallpaperCanvasView::setMaterialDrawing(ShaderMaterialView::Drawing drawing) {
    if (drawing == materialDrawing_) return;
    materialDrawing_ = drawing;
    // With no material yet, the new way of drawing applies whenever choose() next makes one.
    if (!material_) return;
    // The next choice makes it anew, drawn the new way.
    stack_->removeWidget(material_);
    delete material_;
    material_ = nullptr;
    // material_ is null by now, so choose() builds a new material view if the content still calls
    // for it.
    choose(true);
}

QWidget* WallpaperCanvasView::currentView() const { return stack_->currentWidget(); }

void WallpaperCanvasView::modelChanged(const NotchViewModelBridge::PropSet& props) {
    const CanvasContent before = content_;
    bool relevant = false;
    // Stops at the first changed property that affects the content chosen last.
    for (std::size_t i = 0; i < props.size() && !relevant; ++i) {
        relevant = props.test(i) && affectsCanvasContent(before, static_cast<NotchViewModel::Prop>(i));
    }
    // Called even when nothing relevant changed: a switch of content still redraws, and the timer
    // is reconsidered.
    choose(relevant);
}

void WallpaperCanvasView::choose(bool redrawAnyway) {
    const CanvasInputs inputs = canvasInputs(model_, reduceMotion_);
    const CanvasContent content = canvasContent(inputs);
    const bool switched = content != content_ || currentView() == nullptr;
    content_ = content;

    // Made before the switch below, so that setCurrentWidget() finds it in the stack.
    if (content == CanvasContent::shaderMaterial && !material_) {
        material_ = new ShaderMaterialView(model_, this, materialDrawing_);
        stack_->addWidget(material_);
    }
    canvas_->setTimed(content == CanvasContent::timelineCanvas);
    QWidget* next = canvas_;
    switch (content) {
    case CanvasContent::shaderMaterial: next = material_; break;
    case CanvasContent::grainGradient: next = gradient_; break;
    case CanvasContent::animatedGradient: next = animation_; break;
    case CanvasContent::timelineCanvas:
    case CanvasContent::stillCanvas: next = canvas_; break;
    }
    if (stack_->currentWidget() != next) stack_->setCurrentWidget(next);
    // The material holds a GL context only while it shows.
    if (material_ && content != CanvasContent::shaderMaterial) {
        stack_->removeWidget(material_);
        material_->deleteLater();
        material_ = nullptr;
    }
    if (switched || redrawAnyway) redrawCurrent();

    const bool animate = canvasRedrawsWithClock(inputs);
    // Started only when stopped, since QTimer::start() restarts the interval and a model change
    // mid-animation would push the next tick back.
    if (animate && !covered_ && !frameTimer_->isActive()) frameTimer_->start();
    if (!animate) frameTimer_->stop();
}

void WallpaperCanvasView::redrawCurrent() {
    // Nothing is drawn while covered; setCovered(false) draws the frame then.
    if (covered_) {
        redrawWhenShown_ = true;
        return;
    }
    redrawWhenShown_ = false;
    emit frameWanted();
    switch (content_) {
    case CanvasContent::shaderMaterial:
        if (material_) material_->refresh();
        break;
    case CanvasContent::grainGradient: gradient_->invalidate(); break;
    case CanvasContent::animatedGradient: animation_->invalidate(); break;
    case CanvasContent::timelineCanvas:
    case CanvasContent::stillCanvas: canvas_->invalidate(); break;
    }
}

void WallpaperCanvasView::tick() {
    // The material advances its own animation on each tick instead of being refreshed.
    if (content_ == CanvasContent::shaderMaterial && material_) {
        emit frameWanted();
        material_->advance();
        return;
    }
    redrawCurrent();
}

}  // namespace glimora
