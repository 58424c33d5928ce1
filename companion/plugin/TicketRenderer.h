#pragma once
// Draws a ticket plug-in's items for one stop.
#include "companion/plugin/TicketPlugin.h"
#include "companion/plugin/TicketText.h"

class QPainter;
class QPaintDevice;

namespace companion::plugin {

// Draws the ticket with its top-left corner at the painter's origin; nothing
// reaches outside PrevWidth × PrevHeight. The painter's state is restored.
void drawTicket(QPainter& painter, const TicketPlugin& plugin, const TicketArgs& args);

// The same onto a drawing surface; false when nothing can be painted on it.
bool drawTicket(QPaintDevice* device, const TicketPlugin& plugin, const TicketArgs& args);

}  // namespace companion::plugin
