#pragma once
// Every accessibility event this program raises itself goes through sendAccessibleEvent: to Qt
// (which passes it to the screen reader's bridge while one listens) and to the observers
// registered here. Qt drops events while no assistive technology is active, so the observers
// are how the window's tests hear what a screen reader would be told.
#include <QAccessible>

#include <functional>

namespace sw::controls {

using AccessibleEventObserver = std::function<void(QAccessibleEvent*)>;

void sendAccessibleEvent(QAccessibleEvent* event);

// Registers `observer` until the returned id is passed to removeAccessibleEventObserver.
int addAccessibleEventObserver(AccessibleEventObserver observer);
void removeAccessibleEventObserver(int id);

} // namespace sw::controls
