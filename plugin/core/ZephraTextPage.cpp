// Text messages for the appliance: the text is written as a page under the host's web
// folder, pushed to the appliance's browser, and shown on its Display device.

#include <memory>

#include "core/PluginState.h"
#include "core/StatusText.h"
#include "core/WrapHTML.h"
#include "core/Zephra.h"
#include "core/ZephraStep.h"
#include "core/ZephraTexts.h"
#include "forms/Loop.h"

namespace zephra {

using namespace ztext;

// The page, which may sit on a share, is written off the loop. A caller on a stack of its own
// waits for it alone and is answered "" for a page not written whole; on the loop's own stack the
// command is queued at once and waits in the queue for its page, refused if it was not written.
std::string Zephra::PushTextCommand(const std::string& text, const std::string& tag, int16_t delay, TextFrom from) {
    std::string result;
    Step(kLogPushTextCommand, [&] {
        TempFileCounter_ = (TempFileCounter_ + 1) % 10;
        // The page's name keeps the blanks of the appliance's name.
        const std::string file =
            std::string(kTempFolderUrl) + kTempFilePrefix + Name_ + std::to_string(TempFileCounter_) + kHtmlExtension;
        const ZephraSettings& s = state_.settings;
        const PanelValues shows = {{PanelKind::Browser, "1"}, {PanelKind::Display, file, FormatValue(state_, 0, text)}};
        if (forms::Loop::current().onCallerStack()) {
            if (!WrapHTML(state_, file, s.TextBackground, s.TextForeground, s.TextFontSize, s.TextStyle,
                          PageText(text, from), delay)) {
                // A page not written whole would show the appliance a blank or cut page: nothing is sent.
                NoteRefused(kGotoUrl + FetchAddress(file), kRefusedPageNotWritten);
                return;
            }
            result = PushPageShowing(file, tag, shows);
        } else {
            TextPage page = PlanTextPage(state_, file, s.TextBackground, s.TextForeground, s.TextFontSize, s.TextStyle,
                                         PageText(text, from), delay);
            auto gate = std::make_shared<FileGate>();
            gate->command = kGotoUrl + FetchAddress(file);
            gate->refusal = kRefusedPageNotWritten;
            NextGate_ = gate;
            result = PushPageShowing(file, tag, shows);
            NextGate_.reset();
            if (result.empty()) return;
            std::weak_ptr<Zephra> weak = Self();
            MakeTextPage(state_, std::move(page), [weak, gate, text, before = PushText_](bool written) {
                const std::shared_ptr<Zephra> zephra = weak.lock();
                if (!zephra) return;
                // A text whose page was not written was never shown.
                if (!written && zephra->PushText_ == text) zephra->PushText_ = before;
                zephra->FileReady(gate, written, 0);
            });
        }
        if (!result.empty()) PushText_ = text;
    });
    return result;
}

void Zephra::LetPushText(const std::string& text) { PushTextCommand(text, "", 0); }

std::string Zephra::PushTextMessage(const std::string& text, const std::string& tag) {
    return PushTextCommand(text, tag, 0);
}

std::string Zephra::PushOutsideText(const std::string& text, const std::string& tag) {
    return PushTextCommand(text, tag, 0, TextFrom::Outside);
}

// The host phone's last caller, shown as a text page; no datagram goes out.
void Zephra::CID() { PushTextCommand(state_.services.MessageCIDEvent(state_, false, IP_), "", 0, TextFrom::Outside); }

}  // namespace zephra
