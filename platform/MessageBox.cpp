/*
 * Both showMessage forms end in one process-wide handler slot, which setMessageHandler swaps and
 * which may be empty.
 */
#include "platform/MessageBox.h"

#include <cstdio>

namespace platform {
namespace {
MessageHandler& handler() {
    // Built on first use, so static initializers elsewhere can already install a handler.
    static MessageHandler h;
    return h;
}
}  // namespace

MsgResult showMessage(const MessageRequest& request) {
    if (handler()) return handler()(request);
    std::fprintf(stderr, "[%s] %s\n", request.title.c_str(), request.text.c_str());
    return request.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

MsgResult showMessage(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) {
    return showMessage(MessageRequest{text, title, buttons, icon});
}

MessageHandler setMessageHandler(MessageHandler h) {
    MessageHandler old = std::move(handler());
    // The moved-from slot is unspecified until this assignment; an empty h restores the standard
    // error fallback.
    handler() = std::move(h);
    return old;
}

}  // namespace platform
