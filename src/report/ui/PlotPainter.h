// A plot of a report drawn with a painter: title, axes with their grid (a logarithmic frequency
// axis over whole decades), the series and a legend below. The PDF reports and the printouts
// draw their plots with it, so that both look alike.
#pragma once

#include <QFont>
#include <QRectF>

#include "report/Report.h"

class QPainter;

namespace brimtal {

// The sans-serif font of the reports.
QFont ReportSansFont(double points, bool bold = false);

// Draws the plot inside box (device units); pt is the device units of one point.
void DrawPlot(QPainter& p, const ReportPlot& plot, const QRectF& box, double pt);

}  // namespace brimtal
