/*
 * Hands out numbers for Qt objects and paint devices and turns them back into pointers, through
 * one table behind one mutex. Objects are held weakly and drop out when destroyed. Devices are raw
 * pointers kept until releaseDevice, so the caller must release one before deleting it.
 */
#include "platform/Handles.h"

#include <QHash>
#include <QPointer>

#include <mutex>

namespace platform::handles {
namespace {
// Handles of windows are even, those of drawing surfaces odd, so a handle of
// one kind never names an object of the other.
struct Table {
    std::mutex lock;
    std::uint32_t nextObject = 0x1000;
    std::uint32_t nextDevice = 0x1001;
    QHash<Handle, QPointer<QObject>> objects;
    QHash<QObject*, Handle> byObject;
    QHash<Handle, QPaintDevice*> devices;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

Handle forObject(QObject* obj) {
    if (!obj) return 0;
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.byObject.find(obj);
    // An entry whose QPointer is null belonged to an object now gone, so a new number is given.
    if (it != t.byObject.end() && t.objects.value(it.value())) return it.value();
    Handle h = t.nextObject;
    t.nextObject += 2;
    t.objects.insert(h, QPointer<QObject>(obj));
    t.byObject.insert(obj, h);
    // The object is already being destroyed here, so obj serves only as a key.
    QObject::connect(obj, &QObject::destroyed, [h, obj] {
        Table& tt = table();
        std::lock_guard g(tt.lock);
        tt.objects.remove(h);
        tt.byObject.remove(obj);
    });
    return h;
}

QObject* object(Handle h) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(h);
    return it == t.objects.end() ? nullptr : it.value().data();
}

Handle forDevice(QPaintDevice* dev) {
    if (!dev) return 0;
    Table& t = table();
    std::lock_guard guard(t.lock);
    // The same device asked for twice gets two handles, such as 0x1001 and 0x1003.
    Handle h = t.nextDevice;
    t.nextDevice += 2;
    t.devices.insert(h, dev);
    return h;
}

QPaintDevice* device(Handle h) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    return t.devices.value(h, nullptr);
}

void releaseDevice(Handle h) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    t.devices.remove(h);
}

}  // namespace platform::handles
