#pragma once
// Refusals of one kind (`Kind`, any type that names it) told in the plug-in's own log at a
// bounded rate; the count is kept with the plug-in's state for as long as the plug-in runs.

#include <memory>
#include <string>
#include <utility>

#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/RefusalLog.h"
#include "vb/Err.h"

namespace zephra {

template <class Kind>
RefusalLog& PluginRefusals(PluginState& state, RefusalLog::Form form = {}) {
    struct Held {
        std::unique_ptr<RefusalLog> log;
    };
    std::unique_ptr<RefusalLog>& log = state.Part<Held>().log;
    if (!log)
        log = std::make_unique<RefusalLog>(
            [&state](const std::string& line) {
                if (!vb::Try([&] { WriteLog(state.Host(), kSource, line); })) vb::Err().Clear();
            },
            std::move(form));
    return *log;
}

}  // namespace zephra
