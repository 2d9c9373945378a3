#pragma once

#include <QString>
#include <QtGlobal>

// A file of the checkout, by its path from the checkout's top, in the folder CTest names: a
// folder compiled into the tests would make each clone's objects differ, which the compiler
// cache would then not serve.
inline QString SourcePath(const QString& path)
{
    const QString top = qEnvironmentVariable("TARVELIN_SOURCE_DIR");
    if (top.isEmpty()) {
        qFatal("TARVELIN_SOURCE_DIR is not set: run the tests through CTest");
    }
    return top + u'/' + path;
}
