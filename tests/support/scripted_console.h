#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/console/console_driver.h"

namespace zap {

// A console driver for tests: keys are queued by the test, and the screen is
// read back from textScreen(). When the queue runs dry a waiting read throws
// ConsoleClosed, so a screen that waits for more keys than the test gave
// ends the test instead of hanging it.
class ScriptedConsole : public ConsoleDriver {
public:
    // Installs itself as the active driver and resets the console state.
    ScriptedConsole();
    ~ScriptedConsole() override;

    ScriptedConsole& keys(std::initializer_list<KeyWord> words);
    ScriptedConsole& key(KeyWord word);
    // Each character as its typed key word; '\n' and '\r' as Enter.
    ScriptedConsole& type(std::string_view text);
    // A mouse report, as KEY_MOUSE in the queue with its event.
    ScriptedConsole& mouse(const MouseEvent& event);
    std::size_t keysLeft() const { return queue_.size(); }

    void setPictureCaps(std::optional<PictureCaps> caps) { caps_ = caps; }
    // The terminal's height for the screens cleared from now on (25 or 24).
    void setTextRows(int rows) { textRows_ = rows; }
    // Whether the program has the terminal report the mouse now.
    bool mouseReported() const { return mouseReported_; }
    // The terminal takes these caps once `keysLeft` keys are left in the
    // queue, as if resized while the program waited for the next key.
    void resizeWhenKeysLeft(std::size_t keysLeft, PictureCaps caps) { resize_ = Resize{keysLeft, caps}; }
    int presentCount() const { return presents_; }
    int picturePresentCount() const { return picturePresents_; }

    void present(const TextScreen& screen, PicturePresenter* picture) override;
    std::optional<KeyWord> nextKey(bool wait) override;
    std::optional<PictureCaps> pictureCaps() override { return caps_; }
    int textRows() override { return textRows_; }
    void reportMouse(bool on) override { mouseReported_ = on; }
    std::optional<MouseEvent> takeMouseEvent() override;

private:
    std::deque<KeyWord> queue_;
    std::deque<MouseEvent> mouse_;
    int textRows_ = TextScreen::ROWS;
    bool mouseReported_ = false;
    std::optional<PictureCaps> caps_;
    struct Resize {
        std::size_t keysLeft;
        PictureCaps caps;
    };
    std::optional<Resize> resize_;
    int presents_ = 0;
    int picturePresents_ = 0;
};

}  // namespace zap
