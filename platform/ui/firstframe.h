#pragma once

#include <functional>

class QWidget;

/// Calls @p then once, on the main queue after the first paint of @p window or of any
/// widget inside it has finished: the first frame is then on its way to the screen.
/// Nothing is called when the window goes before it paints.
void afterFirstFrame(QWidget *window, std::function<void()> then);
