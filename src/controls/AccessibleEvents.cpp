/*
 * Hands an event first to Qt and then to the observers in ascending order of id, all before
 * sendAccessibleEvent returns; the event stays the caller's.
 */
#include "controls/AccessibleEvents.h"

#include <map>

namespace sw::controls {

namespace {

std::map<int, AccessibleEventObserver>& observers()
{
    static std::map<int, AccessibleEventObserver> all;
    return all;
}

} // namespace

void sendAccessibleEvent(QAccessibleEvent* event)
{
    QAccessible::updateAccessibility(event);
    // A copy: an observer may remove itself.
    const auto current = observers();
    for (const auto& [id, observer] : current)
        observer(event);
}

int addAccessibleEventObserver(AccessibleEventObserver observer)
{
    // Ids start at 1 and are not handed out again after a removal.
    static int next = 0;
    observers().emplace(++next, std::move(observer));
    return next;
}

void removeAccessibleEventObserver(int id)
{
    observers().erase(id);
}

} // namespace sw::controls
