// One call on the next turn of the event loop for a burst of requests: the
// watchers of the X server's notices (a workspace shown restacks and maps
// many windows at once) decide once on what the burst left.
//
// Use (a member of `owner`, which it calls nothing after):
//   CoalescedCall keep_{this, [this] { keep(); }};
//   keep_.request();
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace glimora {

class CoalescedCall {
public:
    CoalescedCall(QObject* owner, std::function<void()> call) : owner_(owner), call_(std::move(call)) {}
    CoalescedCall(const CoalescedCall&) = delete;
    CoalescedCall& operator=(const CoalescedCall&) = delete;

    void request() {
        if (queued_) return;
        queued_ = true;
        // Dropped with the owner, which holds this.
        QTimer::singleShot(0, owner_, [this] {
            queued_ = false;
            call_();
        });
    }

private:
    QObject* owner_;
    std::function<void()> call_;
    bool queued_ = false;
};

}  // namespace glimora
