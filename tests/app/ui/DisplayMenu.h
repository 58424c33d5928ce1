#pragma once
// The display window's right-click menu, as a right-click opens it.
#include "app/ui/BusRun.h"
#include "app/ui/Simulator.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>

namespace displaymenu {

// Opens the menu; close it when done (it then goes away).
inline QMenu* open(app::Simulator& sim) {
    emit sim.display().customContextMenuRequested(QPoint(20, 20));
    const auto menus = sim.display().findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    return menus.isEmpty() ? nullptr : menus.last();
}

// The English entry of an open menu, or null.
inline QAction* englishEntry(QMenu* menu) {
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
        if (a->text() == QString::fromUtf8(app::BusRun::kEnglishEntry)) return a;
    return nullptr;
}

// Clicks the English entry of a fresh menu, as a click does it (the menu
// closes, then the switch follows); false when there is none.
inline bool toggleEnglish(app::Simulator& sim) {
    QMenu* menu = open(sim);
    QAction* entry = englishEntry(menu);
    if (!entry) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QCoreApplication::processEvents();
    return true;
}

}  // namespace displaymenu
