#pragma once

#include <QString>

// A tooltip is shown as rich text whenever its text looks like markup
// (Qt::mightBeRichText), so a guest's name "<b>x</b>" would turn bold and an
// <img> in it would be loaded. Text from the service goes through this before
// it becomes a tooltip: text that could be taken for markup is escaped (its
// line breaks kept), any other text is returned as it is.
QString plainToolTip(const QString& text);
