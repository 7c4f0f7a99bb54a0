#include "script/PageBuffer.h"

#include <memory>

#include "script/ScriptControl.h"
#include "vb/Error.h"
#include "vb/ErrorNumbers.h"

namespace script {

namespace {

// A script class, so that `New FastString` works; its work is done by the native buffer.
constexpr const char* kFastStringClass =
    "Class FastString\r\n"
    "Private buffer\r\n"
    "Private Sub Class_Initialize()\r\n"
    "Set buffer = NewPageBuffer()\r\n"
    "End Sub\r\n"
    "Public Sub add(text)\r\n"
    "buffer.add text\r\n"
    "End Sub\r\n"
    "Public Sub Reset()\r\n"
    "buffer.Reset\r\n"
    "End Sub\r\n"
    "Public Property Get value()\r\n"
    "value = buffer.value\r\n"
    "End Property\r\n"
    "End Class\r\n";

// What makes the buffers: its one member is a global name of the engine.
class PageBuffers : public automation::Dispatch<PageBuffers> {
public:
    static constexpr std::string_view className = "PageBuffers";
    static void describe(automation::Members<PageBuffers>& m) {
        m.method<&PageBuffers::NewPageBuffer>("NewPageBuffer");
    }
    vb::ObjectRef NewPageBuffer() const { return std::make_shared<PageBuffer>(); }
};

}  // namespace

void PageBuffer::describe(automation::Members<PageBuffer>& m) {
    m.method<&PageBuffer::Add>("add");
    m.method<&PageBuffer::Reset>("Reset");
    m.get<&PageBuffer::value>("value");
}

void PageBuffer::Add(const std::string& text) {
    if (text.size() > kMaxPageText - text_.size()) vb::raise(vb::errors::OutOfStringSpace);
    text_.append(text);
}

void AddPageBuffers(ScriptControl& engine) {
    engine.AddObject("PageBuffers", std::make_shared<PageBuffers>(), true);
    engine.AddCode(kFastStringClass);
}

}  // namespace script
