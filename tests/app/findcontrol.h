#pragma once

// Window tests find a control by its designed name (its Qt object name), as a reader of the
// design would.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace tarnwick::test {

// The control of type T named name inside window; ends the test program with a message
// when there is none, so a renamed or missing control is reported as such.
template <class T> T *ctl(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("No control named %s", name);
    return found;
}

} // namespace tarnwick::test
