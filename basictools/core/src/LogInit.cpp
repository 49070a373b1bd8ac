/*
 * Counts the users of the log: the first start loads log.conf if one is found, and the release
 * that brings the count to zero destroys the logger. One lock covers count and work, so a second
 * starter waits until loading is done.
 */
#include "basictools/LogInit.h"

#include <mutex>

#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane {

namespace {
struct StartRecord
{
    std::mutex lock;
    int32_t count = 0;
};
StartRecord& Record()
{
    static StartRecord record;
    return record;
}
} // namespace

bool InitLogOnce()
{
    StartRecord& rec = Record();
    std::lock_guard<std::mutex> start(rec.lock);
    const bool first = rec.count == 0;
    if (first)
    {
        Resources& resources = Resources::GetInstance();
        resources.EnsureInitialized();
        std::string folder;
        if (resources.FindFile("log.conf", folder, true))
        {
            CLog& log = CLog::GetInstance();
            std::lock_guard<std::mutex> logLock(log.GetLock());
            log.LoadConf(folder + "log.conf", std::string(), true);
        }
    }
    ++rec.count;
    return first;
}

int GetLogStartCount()
{
    StartRecord& rec = Record();
    std::lock_guard<std::mutex> start(rec.lock);
    return rec.count;
}

void ReleaseLog()
{
    StartRecord& rec = Record();
    std::lock_guard<std::mutex> start(rec.lock);
    --rec.count;
    if (rec.count <= 0)
    {
        // Without this, one release too many would leave -1 and the next InitLogOnce would not
        // count as first.
        rec.count = 0;
        CLog::Destroy();
    }
}

} // namespace Korvane
