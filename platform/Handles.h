#pragma once
// 32-bit handles for windows and drawing surfaces.
//
// The companion library takes window handles and device contexts as 32-bit
// values. A handle here is a number from this table, which maps it back to
// the Qt object; a window's handle goes away with the window.
#include "platform/Handle.h"

class QObject;
class QPaintDevice;

namespace platform::handles {

// The handle of a window or control; the same object always gets the same
// handle. 0 for a null object.
Handle forObject(QObject* object);
// The object of a handle, or null when there is none (or it has gone).
QObject* object(Handle handle);

// Handles of drawing surfaces (the "device context"): valid until released.
Handle forDevice(QPaintDevice* device);
QPaintDevice* device(Handle handle);
void releaseDevice(Handle handle);

// Typed look-up: null when the handle names nothing or something else.
template <typename T>
T* as(Handle handle);

}  // namespace platform::handles

#include <QObject>
#include <QPointer>

template <typename T>
T* platform::handles::as(Handle handle) {
    return qobject_cast<T*>(object(handle));
}
