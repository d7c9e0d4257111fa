// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/ChartImage.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

namespace historyview {

// A widget that has no size yet is resized to its hint, so render has an area to fill. The format
// follows the file name's ending, compared without regard to case.
QByteArray ChartImage(QWidget& chart, const QString& fileName) {
    // A chart never shown yet has no size of its own.
    const QSize size = chart.size().isEmpty() ? chart.sizeHint() : chart.size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The widget is only resized when its size differs, so a chart already on screen keeps its
    // size.
    if (chart.size() != size)
        chart.resize(size);
    if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Tappolog history"));
        QPainter painter(&svg);
        chart.render(&painter);
        // Ending the painter finishes the SVG output into the buffer before the bytes are
        // returned.
        painter.end();
        return bytes;
    }
    QImage image(size, QImage::Format_ARGB32);
    // A new ARGB32 image holds no defined pixels, so the white fill gives the chart a background.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before save, so all drawing is in the image when it is
        // encoded.
        QPainter painter(&image);
        chart.render(&painter);
    }
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace historyview
