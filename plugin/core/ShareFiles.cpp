#include "core/ShareFiles.h"

#include "core/PluginState.h"

namespace zephra {

bool ShareFiles::Stuck(const std::string& file) {
    Sweep();
    const auto it = looks_.find(file);
    return it != looks_.end() && it->second->started && !it->second->finished;
}

void ShareFiles::Sweep() {
    for (auto it = looks_.begin(); it != looks_.end();) it = it->second->finished ? looks_.erase(it) : std::next(it);
    calls_.remove_if([](const std::unique_ptr<forms::OffLoop>& call) { return !call->pending(); });
}

void ShareFiles::RunAny(const std::string& file, std::function<std::any()> work,
                        std::function<void(const std::any&)> answer) {
    Sweep();
    auto look = std::make_shared<Look>();
    looks_[file] = look;
    // None stands for a share that did not answer in time.
    using Result = std::optional<std::any>;
    calls_.push_back(std::make_unique<forms::OffLoop>(
        std::function<Result()>([look, work = std::move(work)] {
            look->started = true;
            Result result(work());
            look->finished = true;
            return result;
        }),
        kShareBound, Result(), std::function<void(const Result&)>([answer = std::move(answer)](const Result& result) {
            answer(result.value_or(std::any()));
        })));
}

ShareFiles& ShareFilesOf(PluginState& state) { return state.Part<ShareFiles>(); }

}  // namespace zephra
