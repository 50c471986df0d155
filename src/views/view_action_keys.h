#pragma once

#include <optional>
#include <span>

#include "platform/console/key_bindings.h"
#include "platform/console/key_words.h"

namespace zap {

inline constexpr KeyWord KEY_DELETE = 0x5300;

// What a view's keys beyond paging ask for.
enum class ViewAction {
    Leave,
    Search,
    ZoomIn,
    ZoomOut,
    SetMarker,
    ClearMarker,
    SelectChannel0,
    SelectChannel1,
    SelectChannel2,
    SelectChannel3,
    SelectChannel4,
    SelectChannel5,
    SelectChannel6,
    SelectChannel7,
    SelectChannel8,
    SelectChannel9,
    NextChannel,
    PreviousChange,
    NextChange,
    FindNext,
    GoTo,
    WidePicture,
    Decoders,
    SearchAnnotations,
    NextAnnotation,
    PreviousAnnotation,
    ChooseAnnotationRows,
    Help,
    // Repeat mode's own.
    Freeze,
    ShowPrevious,
    StopOnText,
    StopOnChange,
};

constexpr std::optional<int> selectedChannelOf(ViewAction action) {
    const int n = static_cast<int>(action) - static_cast<int>(ViewAction::SelectChannel0);
    if (n < 0 || n > 9) return std::nullopt;
    return n;
}

// The keys that work only with protocol decoding.
constexpr bool needsDecoding(ViewAction action) {
    return action == ViewAction::Decoders || action == ViewAction::SearchAnnotations ||
           action == ViewAction::NextAnnotation || action == ViewAction::PreviousAnnotation ||
           action == ViewAction::ChooseAnnotationRows;
}

using ActionKey = KeyBinding<ViewAction>;

// What the views do with the mouse.
enum class PointerAction { PlaceCursor, PlaceMarker, ZoomIn, ZoomOut, SelectRow };

// The first entry that the key matches, or null.
inline const ActionKey* findActionKey(std::span<const ActionKey> keys, KeyWord key) { return findKeyBinding(keys, key); }

}  // namespace zap
