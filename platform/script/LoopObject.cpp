#include "script/LoopObject.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "script/PageLater.h"
#include "script/ScriptControl.h"
#include "vb/Array.h"
#include "vb/Caller.h"
#include "vb/Conversions.h"
#include "vb/Err.h"
#include "vb/Error.h"

namespace script {

namespace {

// How often a waiting page looks whether it was stopped.
constexpr auto kStopCheck = std::chrono::milliseconds(20);

bool& forPageThread() {
    thread_local bool handed = false;
    return handed;
}
// A call that waits on the loop keeps its mark while others run there.
const bool markPerCaller = vb::KeepPerCaller(&forPageThread);

// One call handed to the loop, and what it answered.
struct Handed {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    vb::Variant result;
    std::vector<vb::Variant> args;
    std::optional<vb::Error> error;
};

class LoopObject : public vb::Object {
public:
    LoopObject(vb::ObjectRef target, LoopReach reach) : target_(std::move(target)), reach_(std::move(reach)) {}

    vb::DispId memberId(std::string_view name) const override {
        vb::Args none;
        const vb::Variant id =
            onLoop([target = target_, name = std::string(name)](
                       vb::Args) { return vb::Variant(static_cast<int32_t>(target->memberId(name))); },
                   none);
        return static_cast<vb::DispId>(vb::CLng(id));
    }

    vb::Variant invoke(vb::DispId id, vb::CallKind kind, vb::Args args) override {
        return reached(awaited(
            onLoop([target = target_, id, kind](vb::Args copies) { return target->invoke(id, kind, copies); }, args)));
    }

    std::string_view typeName() const override { return target_->typeName(); }

    std::unique_ptr<vb::Enumerator> enumerate() override {
        vb::Args none;
        const vb::Variant all = onLoop(
            [target = target_](vb::Args) {
                std::vector<vb::Variant> items;
                std::unique_ptr<vb::Enumerator> walk = target->enumerate();
                vb::Variant item;
                while (walk->next(item)) items.push_back(item);
                return vb::Variant(vb::Array::of(std::move(items)));
            },
            none);
        std::vector<vb::Variant> items;
        std::unique_ptr<vb::Enumerator> walk = vb::enumerate(all);
        vb::Variant item;
        while (walk->next(item)) items.push_back(reached(item));
        return vb::enumerateValues(std::move(items));
    }

    const void* classKey() const noexcept override { return target_->classKey(); }
    bool argumentsByValue(vb::DispId id) const noexcept override { return target_->argumentsByValue(id); }

private:
    // An object answered by the loop is reached through it too.
    vb::Variant reached(vb::Variant value) const {
        if (value.isObject() && value.object() && !std::dynamic_pointer_cast<LoopObject>(value.object()))
            return vb::Variant(vb::ObjectRef(std::make_shared<LoopObject>(value.object(), reach_)));
        return value;
    }

    // A text still being made off the loop is waited for here, on the page's thread.
    vb::Variant awaited(vb::Variant value) const {
        if (!value.isObject()) return value;
        auto later = std::dynamic_pointer_cast<PageLater>(value.object());
        if (!later) return value;
        std::optional<std::string> text = later->Wait(reach_.stopped.get());
        if (!text) throw vb::Error(kTimeoutError, std::string(kTimeoutDescription));
        return vb::Variant(std::move(*text));
    }

    static vb::Variant unwrapped(const vb::Variant& value) {
        if (!value.isObject()) return value;
        if (auto wrapped = std::dynamic_pointer_cast<LoopObject>(value.object())) return vb::Variant(wrapped->target_);
        return value;
    }

    // Runs `work` on the loop with copies of the arguments, and waits; ByRef arguments come back.
    vb::Variant onLoop(std::function<vb::Variant(vb::Args)> work, vb::Args args) const {
        auto handed = std::make_shared<Handed>();
        // The loop is given its own objects, never one that would wait for itself.
        for (const vb::Variant& arg : args) handed->args.push_back(unwrapped(arg));
        // Each call is a caller of its own on the loop: a wait it makes holds no one else's call.
        reach_.post([handed, work = std::move(work)] {
            vb::RunAsCaller([handed, work] {
                vb::Variant result;
                std::optional<vb::Error> error;
                const bool outer = std::exchange(forPageThread(), true);
                try {
                    result = work(handed->args);
                } catch (...) {
                    error = vb::currentError();
                }
                forPageThread() = outer;
                std::lock_guard lock(handed->mutex);
                handed->result = std::move(result);
                handed->error = std::move(error);
                handed->done = true;
                handed->doneChanged.notify_all();
            });
        });
        std::unique_lock lock(handed->mutex);
        while (!handed->done) {
            if (reach_.stopped && reach_.stopped->load())
                throw vb::Error(kTimeoutError, std::string(kTimeoutDescription));
            handed->doneChanged.wait_for(lock, kStopCheck);
        }
        if (handed->error) throw *handed->error;
        for (std::size_t i = 0; i < args.size(); ++i) args[i] = reached(handed->args[i]);
        return handed->result;
    }

    vb::ObjectRef target_;
    LoopReach reach_;
};

}  // namespace

bool CalledForPageThread() { return forPageThread(); }

vb::ObjectRef OnLoop(vb::ObjectRef object, LoopReach reach) {
    return std::make_shared<LoopObject>(std::move(object), std::move(reach));
}

}  // namespace script
