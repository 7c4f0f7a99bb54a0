#pragma once
// The caller-ID and xAP modules' variables that the core reads too (the settings reader, the
// hidden form's timers, the fan-out of a call). The caller-ID layer's own are in
// callerid/CallerIdPart.h.

#include <cstdint>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace zephra {

// The modem's caller-ID input.
struct ModemState {
    bool CommPortOpen = false;    // the modem's serial port has been opened
    bool NameDetected = false;    // the caller's name line has arrived
    bool NumberDetected = false;  // the caller's number line has arrived
    std::string CallerName;
    std::string CallerNumber;
    std::string CallerWav;  // the announcement WAV file of the last phone-book entry found
    // Received text that has not yet formed a complete line.
    std::string CommBuffer;
};

// One outgoing xAP message waiting for the send timer.
struct xapQueuedMessage {
    std::string MsgTarget;
    std::string MsgClass;
    std::string MsgSection;
    std::string MsgData;
    std::string MsgSubAddress;
    std::string MsgUID;
};

// The messages waiting for the send timer, oldest first, with how many of each are waiting, so
// that a message already waiting is found at once however long the queue is.
class XapSendQueueList {
public:
    bool Empty() const noexcept { return messages_.empty(); }
    std::size_t Count() const noexcept { return messages_.size(); }
    const xapQueuedMessage& First() const { return messages_.front(); }
    void Add(xapQueuedMessage message) {
        ++waiting_[Key(message)];
        messages_.push_back(std::move(message));
    }
    void RemoveFirst() {
        const auto found = waiting_.find(Key(messages_.front()));
        if (found != waiting_.end() && --found->second == 0) waiting_.erase(found);
        messages_.pop_front();
    }
    // True when a message with the same six fields waits.
    bool Waiting(const xapQueuedMessage& message) const { return waiting_.count(Key(message)) > 0; }

private:
    static std::string Key(const xapQueuedMessage& m) {
        std::string key;
        for (const std::string* field :
             {&m.MsgTarget, &m.MsgClass, &m.MsgSection, &m.MsgData, &m.MsgSubAddress, &m.MsgUID})
            key += std::to_string(field->size()) + ":" + *field;
        return key;
    }
    std::deque<xapQueuedMessage> messages_;
    std::unordered_map<std::string, std::size_t> waiting_;
};

struct XapState {
    // Oldest first; none until the start-up makes it and after the shut-down releases it.
    std::optional<XapSendQueueList> XapSendQueue;
    bool XapCIDSent = false;      // an xAP caller ID is being handled
    bool CIDFromXap = false;      // the caller being processed came by xAP
    int32_t XapMessageCount = 0;  // messages of interest received since the plug-in was loaded
    std::string XapSunrise;       // of the last "Time.Today" message
    std::string XapSunset;
};

}  // namespace zephra
