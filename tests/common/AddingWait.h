#pragma once
// The window adds files in the background (filelist/AddJob.h): waits, running the event loop,
// until every batch asked for has been listed.
#include "filelist/AddJob.h"
#include "filelist/FileAdder.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace testutil {

inline bool waitForAdding(sw::filelist::FileAdder& adder, int timeoutMs = 30000)
{
    while (adder.isAdding()) {
        sw::filelist::AddJob* job = adder.currentJob();
        if (job == nullptr || job->isFinished()) {
            QCoreApplication::processEvents();
            continue;
        }
        QSignalSpy finished(job, &sw::filelist::AddJob::finished);
        if (!finished.wait(timeoutMs))
            return false;
    }
    return true;
}

} // namespace testutil
