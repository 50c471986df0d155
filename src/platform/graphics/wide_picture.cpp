/*
 * Passes each wide-picture call to one presenter, built on first use, which keeps its painter and
 * scene between calls.
 */
#include "platform/graphics/wide_picture.h"

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"

namespace zap {

namespace {

WidePresenter& presenter() {
    static WidePresenter thePresenter;
    return thePresenter;
}

}  // namespace

void showWidePicture(WidePainter painter) {
    if (!graphicsOpen()) return;
    presenter().setPainter(std::move(painter));
    // The screen may hold another picture by now, so differences from the last frame would not do.
    presenter().forgetFrame();
    showPicture(&presenter());
}

void redrawWidePicture() { presenter().markStale(); }

bool widePictureShown() { return graphicsOpen() && shownPicture() == &presenter(); }

const WideScene& widePictureScene() { return presenter().scene(); }

}  // namespace zap
