#include "callerid/XapSend.h"

#include <memory>

#include "callerid/XapTexts.h"
#include "core/LogWriter.h"
#include "core/PluginRefusals.h"
#include "core/PluginState.h"
#include "core/QueueTimer.h"
#include "core/RefusalLog.h"
#include "vb/Err.h"
#include "vb/Strings.h"

namespace zephra {

using namespace xaptext;

namespace {

constexpr int32_t kSendInterval = 200;

// Messages dropped for a full queue, told at a bounded rate: a flood of queries must not
// write a line for each answer it cannot queue.
RefusalLog& SendRefusals(PluginState& state) {
    return PluginRefusals<struct XapSendQueueFull>(state, RefusalLog::OwnWordsWhenAlone);
}

}  // namespace

std::string XapBody(const XapPairs& pairs) {
    std::string body;
    for (const auto& [key, value] : pairs) {
        if (!body.empty()) body += vb::Chr(0);
        body += key + vb::Chr(1) + value;
    }
    return body;
}

std::string XapBlock(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = "\n}\n" + name + "\n{\n";
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

void SendXapMessage(PluginState& state, const xapQueuedMessage& message) {
    if (!state.CallbackObject) vb::raise(vb::errors::ObjectNotSet);
    std::vector<vb::Variant> args = {message.MsgTarget, message.MsgClass,      message.MsgSection,
                                     message.MsgData,   message.MsgSubAddress, message.MsgUID};
    state.CallbackObject->call(kSendXapMessage, vb::Method, args);
}

void SendXapQueued(PluginState& state, xapQueuedMessage message) {
    forms::Timer& timer = state.QueueTimerForm().BSCTimer;
    if (timer.Enabled()) {
        if (!state.xap.XapSendQueue) vb::raise(vb::errors::ObjectNotSet);
        XapSendQueueList& queue = *state.xap.XapSendQueue;
        // The same message still waiting says it all: a repeated query adds nothing to wait behind.
        if (queue.Waiting(message)) return;
        if (queue.Count() >= kXapSendQueueLimit) {
            SendRefusals(state).Note(kSendQueueFull + message.MsgClass + " " + message.MsgSubAddress);
            return;
        }
        queue.Add(std::move(message));
        return;
    }
    timer.Interval(kSendInterval);
    timer.Enabled(true);
    SendXapMessage(state, message);
}

bool XapStep(PluginState& state, const std::string& tag, const std::function<void()>& step) {
    if (vb::Try(step)) return true;
    vb::Try([&] { WriteLog(state.Host(), kSource, tag); });
    vb::Err().Clear();
    return false;
}

}  // namespace zephra
