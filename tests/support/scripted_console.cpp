/*
 * Input the test queues comes back to the program in order through nextKey and takeMouseEvent,
 * while present draws nothing and counts its calls. A picture gets its terminalFrame only while
 * caps are set, and those can change between two keys.
 */
#include "support/scripted_console.h"

#include "platform/console/console.h"

namespace zap {

ScriptedConsole::ScriptedConsole() {
    resetConsoleInput();
    showPicture(nullptr);
    textScreen().clear();
    setConsoleDriver(this);
}

ScriptedConsole::~ScriptedConsole() {
    // A driver installed after this one stays in place.
    if (consoleDriver() == this) setConsoleDriver(nullptr);
    showPicture(nullptr);
    resetConsoleInput();
}

ScriptedConsole& ScriptedConsole::keys(std::initializer_list<KeyWord> words) {
    for (KeyWord w : words) queue_.push_back(w);
    return *this;
}

ScriptedConsole& ScriptedConsole::key(KeyWord word) {
    queue_.push_back(word);
    return *this;
}

ScriptedConsole& ScriptedConsole::type(std::string_view text) {
    for (char c : text) {
        if (c == '\n' || c == '\r') queue_.push_back(KEY_ENTER);
        else queue_.push_back(keyWordForChar(static_cast<unsigned char>(c)));
    }
    return *this;
}

ScriptedConsole& ScriptedConsole::mouse(const MouseEvent& event) {
    // One key per event keeps both queues in step, provided the reader takes an event for each
    // KEY_MOUSE.
    queue_.push_back(KEY_MOUSE);
    mouse_.push_back(event);
    return *this;
}

std::optional<MouseEvent> ScriptedConsole::takeMouseEvent() {
    if (mouse_.empty()) return std::nullopt;
    const MouseEvent event = mouse_.front();
    mouse_.pop_front();
    return event;
}

void ScriptedConsole::present(const TextScreen&, PicturePresenter* picture) {
    ++presents_;
    if (picture != nullptr && caps_) {
        ++picturePresents_;
        picture->terminalFrame(*caps_, true);
    }
}

std::optional<KeyWord> ScriptedConsole::nextKey(bool wait) {
    // Tested before the empty check, so keysLeft 0 still resizes ahead of ConsoleClosed. With
    // three keys queued and keysLeft 1, the third call changes the caps, then returns the last
    // key.
    if (resize_ && queue_.size() == resize_->keysLeft) {
        caps_ = resize_->caps;
        resize_.reset();
    }
    if (queue_.empty()) {
        if (wait) throw ConsoleClosed();
        return std::nullopt;
    }
    const KeyWord w = queue_.front();
    queue_.pop_front();
    return w;
}

}  // namespace zap
