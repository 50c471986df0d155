#pragma once

#include "platform/graphics/wide_presenter.h"

namespace zap {

// The wide timing picture: while graphics is open (graphics.h), it can take
// the place of the 640x200 picture, using the whole terminal. painter fills
// it for the terminal's grid whenever that changes and after
// redrawWidePicture; showFixedPicture and closegraph end it.
void showWidePicture(WidePainter painter);
void redrawWidePicture();
bool widePictureShown();
// The scene last painted, for tests.
const WideScene& widePictureScene();

}  // namespace zap
