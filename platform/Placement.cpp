/*
 * Computes window positions from integer rectangles alone, without asking the desktop for
 * anything. The dialog functions pick a wished-for position and let fitInto push it into the area;
 * screenOf falls back on distance2 when nothing overlaps.
 */
#include "platform/Placement.h"

#include <algorithm>
#include <climits>

namespace platform::placement {

// On each axis at most one difference is positive, and 0 stands for overlapping ranges. The
// products are long long because they can exceed an int.
long long distance2(const QRect& a, const QRect& b) {
    const long long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const long long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

// The outer max comes last, so the left and top edges win when `r` is too large. In an area from 0
// to 1919, a width of 300 at 1800 moves to 1620; a width of 2000 gives -80, then 0.
QPoint fitInto(const QRect& r, const QRect& area) {
    const int x = std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width()));
    const int y = std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height()));
    return {x, y};
}

qsizetype screenOf(const QRect& r, const QList<QRect>& screens) {
    qsizetype best = -1;
    long long most = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect common = screens[i] & r;
        const long long overlap = static_cast<long long>(common.width()) * common.height();
        // Strictly greater, so a tie stays with the earlier screen and an empty intersection never
        // counts.
        if (overlap > most) {
            most = overlap;
            best = i;
        }
    }
    if (best >= 0 || screens.isEmpty()) return best;
    long long nearest = LLONG_MAX;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const long long d = distance2(r, screens[i]);
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    return best;
}

QRect beside(const QSize& size, const QRect& anchor, const QRect& area) {
    // A little space between the control and the dialog's frame.
    constexpr int kGap = 4;
    const QRect candidates[] = {
        QRect(QPoint(anchor.right() + 1 + kGap, anchor.top()), size),
        QRect(QPoint(anchor.left() - kGap - size.width(), anchor.top()), size),
        QRect(QPoint(anchor.left(), anchor.bottom() + 1 + kGap), size),
        QRect(QPoint(anchor.left(), anchor.top() - kGap - size.height()), size),
    };
    // The first side where the dialog, slid along that side only, fits.
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        const QRect& c = candidates[i];
        const bool sideways = i < 2;
        // Only the axis leading away from the anchor is tested. fitInto may then slide the dialog
        // along the other axis without covering the anchor.
        const bool fitsAcross = sideways ? c.left() >= area.left() && c.right() <= area.right()
                                         : c.top() >= area.top() && c.bottom() <= area.bottom();
        if (fitsAcross) return QRect(fitInto(c, area), size);
    }
    // No side has room: the right-hand place is pushed into the area and may cover the anchor.
    return QRect(fitInto(candidates[0], area), size);
}

QRect over(const QSize& size, const QRect& owner, const QRect& area) {
    // The offset is negative for a dialog larger than its owner: 600 over 400 starts 100 to the
    // left.
    const QRect centred(
        owner.topLeft() + QPoint((owner.width() - size.width()) / 2, (owner.height() - size.height()) / 2), size);
    return QRect(fitInto(centred, area), size);
}

}  // namespace platform::placement
