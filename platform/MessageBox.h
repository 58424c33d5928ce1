#pragma once
// The message-box service. The program installs a handler that shows real
// dialogs; tests install one that records what would have been shown.
#include <functional>
#include <string>

namespace platform {

// The title used by message boxes that set none of their own.
inline constexpr const char* kAppTitle = "カルネードZuv4";

enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { Ok, Yes, No };

struct MessageRequest {
    std::string text;
    std::string title = kAppTitle;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

using MessageHandler = std::function<MsgResult(const MessageRequest&)>;

// Shows a message through the installed handler. Without one the text goes to
// standard error and the answer is Ok (or Yes for a question).
MsgResult showMessage(const MessageRequest& request);
MsgResult showMessage(const std::string& text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                      const std::string& title = kAppTitle);

// Installs a handler and returns the previous one.
MessageHandler setMessageHandler(MessageHandler handler);

}  // namespace platform
