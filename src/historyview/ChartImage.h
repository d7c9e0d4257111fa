// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace historyview {

// A chart as an image file's bytes: SVG when the file is named .svg, else
// PNG. Drawn on the GUI thread; writing them out is left to the caller.
QByteArray ChartImage(QWidget& chart, const QString& fileName);

} // namespace historyview
